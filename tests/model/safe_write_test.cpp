// Whole-or-nothing writes: the target changes only when the new file is complete.
#include <gtest/gtest.h>

#include <dirent.h>
#include <cstdint>
#include <fcntl.h>
#include <linux/magic.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include "model/safe_write.h"
#include "tests/support/small_fs.h"
#include "tests/support/support.h"

namespace {

using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::write_file;

std::vector<std::string> folder_entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

TEST(SafeWrite, ReplacesTheTargetAndLeavesNoTemporaryFile)
{
    ScratchDir dir;
    write_file("qdview.dat", "old contents\n");
    chmod("qdview.dat", 0640);
    std::string error;
    ASSERT_TRUE(write_file_atomically("qdview.dat", "new\n", &error)) << error;
    EXPECT_EQ(read_file("qdview.dat"), "new\n");
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{"qdview.dat"});
    struct stat st {};
    ASSERT_EQ(stat("qdview.dat", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "an existing file keeps its permissions";
}

TEST(SafeWrite, FailuresLeaveTheOldFileAndSayWhy)
{
    ScratchDir dir;
    // A folder where the file should be: the rename cannot replace it.
    ASSERT_EQ(mkdir("Screen.tga", 0755), 0);
    std::string error;
    EXPECT_FALSE(write_file_atomically("Screen.tga", "bytes", &error));
    EXPECT_NE(error.find("cannot replace Screen.tga: "), std::string::npos) << error;
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{"Screen.tga"});

    // A folder that does not exist: nothing can be created.
    error.clear();
    EXPECT_FALSE(write_file_atomically("no-such-folder/out.png", "bytes", &error));
    EXPECT_NE(error.find("cannot write a temporary file for no-such-folder/out.png: "), std::string::npos) << error;
}

TEST(SafeWrite, AnUncommittedFileIsDropped)
{
    ScratchDir dir;
    write_file("model", "kept\n");
    {
        AtomicFile f;
        std::string error;
        ASSERT_TRUE(f.open("model", &error)) << error;
        ASSERT_TRUE(f.write("half a file", &error)) << error;
        EXPECT_EQ(folder_entries(".").size(), 2u) << "the temporary file sits beside the target";
    }
    EXPECT_EQ(read_file("model"), "kept\n");
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{"model"});
}

using testsupport::MappedWrites;

std::string pattern(std::size_t n)
{
    std::string s(n, ' ');
    for (std::size_t k = 0; k < n; ++k) s[k] = static_cast<char>('a' + (k * 7 + k / 4096) % 26);
    return s;
}

// Appends and writes from several threads at once give exactly the bytes,
// and the file ends where they end, whether the bytes go by pwrite, by the
// map, or start by pwrite and go on by the map, across window edges.
TEST(SafeWrite, MappedWritesGiveExactlyTheBytes)
{
    ScratchDir dir;
    const std::string bytes = pattern(300001);
    const std::size_t page = 4096;
    const struct {
        std::size_t from, window;
    } cases[] = {{AtomicFile::mapped_from, AtomicFile::map_window}, {0, 16 * page}, {3 * page, 5 * page}};
    for (const auto& c : cases) {
        MappedWrites mapped(c.from, c.window);
        SCOPED_TRACE("from " + std::to_string(c.from) + ", window " + std::to_string(c.window));
        AtomicFile f;
        std::string error;
        ASSERT_TRUE(f.open("out", &error)) << error;
        // 1000 bytes, then 99000 in four threads, then the rest appended.
        ASSERT_TRUE(f.write(std::string_view(bytes).substr(0, 1000), &error)) << error;
        const std::size_t start = f.size(), quarter = 99000 / 4;
        bool ok[4] = {};
        {
            std::vector<std::jthread> threads;
            for (int t = 0; t < 4; ++t)
                threads.emplace_back([&, t] {
                    std::string problem;
                    const std::size_t at = start + static_cast<std::size_t>(t) * quarter;
                    ok[t] = f.write_at(at, std::string_view(bytes).substr(at, quarter), &problem);
                });
        }
        for (bool b : ok) EXPECT_TRUE(b);
        f.parts_written(start + 4 * quarter, false);
        ASSERT_TRUE(f.write(std::string_view(bytes).substr(f.size()), &error)) << error;
        ASSERT_TRUE(f.commit(&error)) << error;
        const std::string written = read_file("out");
        EXPECT_EQ(written.size(), bytes.size());
        EXPECT_TRUE(written == bytes) << "the bytes differ";
        EXPECT_EQ(folder_entries("."), std::vector<std::string>{"out"});
    }
}

// A disk too small for a window of the map: a file that fits is still
// written whole; one that does not fails with the reason and leaves the old
// file and no temporary.
TEST(SafeWrite, MappedWritesOnAFullDisk)
{
    testsupport::SmallFs fs(256 * 1024);
    if (!fs.ok()) GTEST_SKIP() << fs.why();
    MappedWrites mapped(8192, 1 << 20);
    const std::string target = fs.path() + "/model";
    std::string error;
    const std::string fits = pattern(150000);
    ASSERT_TRUE(write_file_atomically(target, fits, &error)) << error;
    EXPECT_TRUE(read_file(target) == fits) << "the file that fits differs";
    EXPECT_FALSE(write_file_atomically(target, pattern(400000), &error));
    EXPECT_EQ(error, "cannot write " + target + ": No space left on device");
    EXPECT_TRUE(read_file(target) == fits) << "the old file changed";
    EXPECT_EQ(folder_entries(fs.path()), std::vector<std::string>{"model"});
}

// The pages of a file in memory (mincore over a mapping of it).
std::size_t resident_pages(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat st {};
    fstat(fd, &st);
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* p = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    std::vector<unsigned char> in((size + page - 1) / page);
    mincore(p, size, in.data());
    munmap(p, size);
    std::size_t n = 0;
    for (unsigned char c : in) n += c & 1;
    return n;
}

// The kernel's count of a file's dirty pages, or -1 where it cannot tell.
long dirty_pages(const std::string& path)
{
#if defined(__x86_64__) || defined(__aarch64__)
    const int fd = open(path.c_str(), O_RDONLY);
    std::uint64_t range[2] = {0, 0}, pages[5] = {};
    const long r = syscall(451, fd, range, pages, 0);
    close(fd);
    return r == 0 ? static_cast<long>(pages[1] + pages[2]) : -1;
#else
    (void)path;
    return -1;
#endif
}

// A large old target whose pages are all clean leaves memory when its new
// version is opened, its bytes as they were; one with pages still to be
// written out, or a smaller one, keeps them.
TEST(SafeWrite, CleanPagesOfALargeOldTargetAreDroppedWhenItsNewVersionIsOpened)
{
    ScratchDir dir;
    struct statfs fs {};
    ASSERT_EQ(statfs(".", &fs), 0);
    if (fs.f_type == TMPFS_MAGIC) GTEST_SKIP() << "a file in memory has no pages to drop";
    struct Lowered {
        std::size_t saved = AtomicFile::drop_pages_from;
        Lowered() { AtomicFile::drop_pages_from = std::size_t{1} << 20; }
        ~Lowered() { AtomicFile::drop_pages_from = saved; }
    } lowered;
    const std::string old = pattern(std::size_t{3} << 20), small = pattern(std::size_t{1} << 19);
    write_file("plate.oqd", old);
    write_file("plate.ids", small);
    for (const char* name : {"plate.oqd", "plate.ids"}) {
        const int fd = open(name, O_RDONLY);
        fsync(fd);
        close(fd);
    }
    if (dirty_pages("plate.oqd") != 0) GTEST_SKIP() << "the kernel cannot tell clean pages from dirty ones (cachestat)";
    ASSERT_EQ(read_file("plate.oqd"), old);  // in memory again
    const std::size_t small_pages = resident_pages("plate.ids");
    ASSERT_GT(resident_pages("plate.oqd"), 0u);
    ASSERT_GT(small_pages, 0u);
    {
        AtomicFile a, b;
        std::string error;
        ASSERT_TRUE(a.open("plate.oqd", &error)) << error;
        ASSERT_TRUE(b.open("plate.ids", &error)) << error;
        EXPECT_EQ(resident_pages("plate.oqd"), 0u);
        EXPECT_EQ(resident_pages("plate.ids"), small_pages) << "below the size: kept";
    }  // not committed: the targets stay
    EXPECT_TRUE(read_file("plate.oqd") == old) << "the old file changed";

    // Pages not yet written out stay: dropping them would write them first.
    const std::string newer = pattern((std::size_t{3} << 20) + 5);
    write_file("plate.oqd", newer);
    const std::size_t dirty = resident_pages("plate.oqd");
    if (dirty_pages("plate.oqd") > 0) {
        AtomicFile f;
        std::string error;
        ASSERT_TRUE(f.open("plate.oqd", &error)) << error;
        EXPECT_EQ(resident_pages("plate.oqd"), dirty);
        ASSERT_TRUE(f.write("replaced\n", &error)) << error;
        ASSERT_TRUE(f.commit(&error)) << error;
        EXPECT_EQ(read_file("plate.oqd"), "replaced\n");
    }
}

}  // namespace
