// Data files that change while they are read, and bytes from memory: the
// buffer holds what was there when the file was read, and a file cut short
// meanwhile is reported as any short file, never a signal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include <filesystem>
#include <memory>
#include <string>

#include "model/data_file.h"
#include "model/load_steps.h"
#include "model/model_store.h"
#include "model/qd_reader.h"
#include "tests/model/model_fixtures.h"
#include "tests/support/support.h"

namespace {

using testsupport::run_with_console;
using testsupport::ScratchDir;
using testsupport::write_file;

const std::string kPrompt = "What is the name of the input file containing the \nquad structural data? \n";

// The post file breaks off in node 2's coordinates, line 12: "2 2.002 -0.005".
const std::string cut_at = "2 2.002";
const std::size_t cut = fixtures::post_file.find(cut_at) + cut_at.size();

// What the load says when the post file it read ends at `cut`: the echo up
// to node 2's x, the cut, both problem lines, then the whole input file, its
// nodal stresses too (the cut post file counts as none).
std::string cut_transcript()
{
    const std::string upto = "coordinate (2) coordinates ";
    const std::string post_part = fixtures::post_echo.substr(0, fixtures::post_echo.find(upto) + upto.size());
    return kPrompt + "2 6 2 0 1\n 2 6 2 0 1\n " + post_part + "   2.0020 " +
           "\nplate.oqd:12: expected a real number, found the end of the file\n"
           " Problems with qdreader \n"
           " Problems with qdreader_gr \n" +
           fixtures::input_echo_with_stress;
}

struct Hook {
    explicit Hook(void (*f)(const std::string&)) { DataFile::between_size_and_read = f; }
    ~Hook() { DataFile::between_size_and_read = nullptr; }
};

TEST(FileChange, PostFileCutShortWhileReadIsReportedWhereItEnds)
{
    ScratchDir dir;
    write_file("plate", fixtures::input_file);
    write_file("plate.oqd", fixtures::post_file);
    // Another program truncates the post file after its size was taken.
    Hook hook([](const std::string& name) {
        if (name == "plate.oqd") {
            ASSERT_EQ(truncate("plate.oqd", static_cast<off_t>(cut)), 0);
        }
    });
    const std::string out = run_with_console("plate\n", [] { load_model_files(false); });
    EXPECT_EQ(out, cut_transcript());
    // Nothing of the cut post file stays: one array for both shapes, the input file's values.
    EXPECT_EQ(post_flag, 0);
    EXPECT_EQ(coords_after, coords_before);
    EXPECT_EQ(coords_before[4], 2.0);
    EXPECT_EQ(coords_before[5], 0.0);
    EXPECT_EQ(coords_after[2], 1.0);  // node 1's deformed x of the post file, 1.001, is gone
    EXPECT_EQ(prescribed_counts[0], 2);
}

TEST(FileChange, PostFileGrowingWhileReadGivesWhatWasThere)
{
    ScratchDir dir;
    write_file("plate", fixtures::input_file);
    // A solver still writing: the first part is there when the size is taken,
    // the rest arrives before the bytes are read.
    write_file("plate.oqd", fixtures::post_file.substr(0, cut));
    Hook hook([](const std::string& name) {
        if (name == "plate.oqd") write_file("plate.oqd", fixtures::post_file);
    });
    const std::string out = run_with_console("plate\n", [] { load_model_files(false); });
    EXPECT_EQ(out, cut_transcript());
}

TEST(FileChange, BytesFromMemoryReadAsTheFile)
{
    ScratchDir dir;
    write_file("plate.oqd", fixtures::post_file);
    std::unique_ptr<DataFile> on_disk(DataFile::open("plate.oqd"));
    std::unique_ptr<DataFile> in_memory(DataFile::from_bytes("plate.oqd", fixtures::post_file));
    ASSERT_TRUE(on_disk && in_memory);
    EXPECT_EQ(std::string(on_disk->begin(), on_disk->end()), fixtures::post_file);
    EXPECT_EQ(std::string(in_memory->begin(), in_memory->end()), fixtures::post_file);
    std::unique_ptr<DataFile> empty(DataFile::from_bytes("nothing", ""));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->begin(), empty->end());
    std::string refusal;
    EXPECT_EQ(DataFile::open(".", &refusal), nullptr);
    EXPECT_EQ(refusal, ". is a folder, not a data file");
    refusal.clear();
    EXPECT_EQ(DataFile::open("missing", &refusal), nullptr);
    EXPECT_EQ(refusal, "");
}

}  // namespace

namespace {

// A large file is mapped: whole, it is the file; cut after its size was
// taken, it ends where the cut is.
TEST(FileChange, LargeFileEndsAtTheCut)
{
    ScratchDir dir;
    std::string bytes(100u << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
    write_file("big", bytes);
    {
        std::unique_ptr<DataFile> whole(DataFile::open("big"));
        ASSERT_TRUE(whole);
        EXPECT_TRUE(std::string_view(whole->begin(), whole->size()) == bytes);
    }
    static std::size_t cut_to = 0;
    Hook hook([](const std::string&) { ASSERT_EQ(truncate("big", static_cast<off_t>(cut_to)), 0); });
    for (const std::size_t cut : {std::size_t{70u << 20} + 5, std::size_t{10u << 20} + 3, std::size_t{0}}) {
        cut_to = cut;
        write_file("big", bytes);
        std::unique_ptr<DataFile> read(DataFile::open("big"));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->size(), cut);
        EXPECT_TRUE(std::string_view(read->begin(), read->size()) == std::string_view(bytes).substr(0, cut)) << cut;
    }
}

// Resident kilobytes of the mapping that holds `at`, from /proc/self/smaps.
long resident_kb(const void* at)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    const auto address = reinterpret_cast<std::uintptr_t>(at);
    while (std::getline(smaps, line)) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(':') > line.find(' '))
            inside = address >= from && address < to;
        else if (inside && line.rfind("Rss:", 0) == 0)
            return std::stol(line.substr(4));
    }
    return -1;
}

// A large mapped file takes the program's memory only around where it is
// read: some megabytes ahead at first, and what the readers have passed is
// handed back. Every byte still reads as the file, the pages handed back
// too, and a line count over them is right.
TEST(FileChange, MappedFileHoldsMemoryOnlyWhereItIsRead)
{
    ScratchDir dir;
    std::string bytes;
    int lines = 0;
    while (bytes.size() < (std::size_t{96} << 20)) bytes += "line " + std::to_string(++lines) + " of a long file\n";
    write_file("big", bytes);
    std::unique_ptr<DataFile> file(DataFile::open("big"));
    ASSERT_TRUE(file);
    const long whole_kb = static_cast<long>(bytes.size() >> 10);
    EXPECT_LT(resident_kb(file->begin()), whole_kb / 2);  // what is ahead, not the whole file
    const char* middle = file->begin() + bytes.size() / 2;
    file->reading_at(middle);
    EXPECT_TRUE(std::string_view(middle, bytes.size() / 2) == std::string_view(bytes).substr(bytes.size() / 2));
    // The second half now read, the first half handed back.
    EXPECT_LT(resident_kb(file->begin()), whole_kb * 3 / 5);
    EXPECT_GT(resident_kb(file->begin()), whole_kb * 2 / 5);
    EXPECT_TRUE(std::string_view(file->begin(), file->size()) == bytes);
    EXPECT_EQ(file->line_of(file->end()), lines + 1);
}

// A mapped file cut short while the readers are in it: the bytes before the
// cut stay the file's, those after it read as zeros, and no signal ends the
// program. A SIGBUS that is no fault in a mapped file still does.
TEST(FileChange, MappedFileCutUnderTheReadersReadsAsZerosFromTheCut)
{
    ScratchDir dir;
    std::string bytes(6u << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('0' + i % 10);
    write_file("big", bytes);
    for (const std::size_t cut : {std::size_t{3u << 20} + 5, std::size_t{1u << 20}, std::size_t{0}}) {
        write_file("big", bytes);
        std::unique_ptr<DataFile> read(DataFile::open("big"));
        ASSERT_TRUE(read);
        ASSERT_EQ(truncate("big", static_cast<off_t>(cut)), 0);
        ASSERT_EQ(read->size(), bytes.size());
        const std::string_view seen(read->begin(), read->size());
        EXPECT_TRUE(seen.substr(0, cut) == std::string_view(bytes).substr(0, cut)) << cut;
        EXPECT_EQ(seen.find_first_not_of('\0', cut), std::string_view::npos) << cut;
    }
    write_file("big", bytes);
    EXPECT_DEATH(
        {
            std::unique_ptr<DataFile> read(DataFile::open("big"));
            raise(SIGBUS);
        },
        "");
}

}  // namespace
