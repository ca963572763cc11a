/*
 * Collects a file's bytes under a temporary name and renames it over the target, or hands over the
 * descriptor of a file held in memory. Opening goes through start(), which clears the state of any
 * earlier file; write() then appends at written_, or threads place their parts with write_at() and
 * parts_written() sets the end. Bytes below map_from_ go by pwrite, later ones into mapped
 * windows, with pwrite as the fallback. Once failed_ is set, writes are refused and commit() or
 * take_fd() discards the file.
 */
#include "model/safe_write.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// "a.dat" gives ".", "/a.dat" gives "/" and "out/a.dat" gives "out", so a temporary name built on
// the result lands in the target's own folder.
std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void set_error(std::string* error, const std::string& what, const std::string& name, int err)
{
    if (error != nullptr) *error = what + " " + name + ": " + std::strerror(err);
}

// The mode a newly created file would get; an existing target keeps its own.
mode_t target_mode(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    // The mask can only be read by setting another, so it is set to 0 and put back at once. A mask
    // of 022 gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Drops the old target's pages from memory when they are all clean and the
// file has at least `from` bytes. The kernel hands freshly freed memory out
// again at once, so the new file takes over the old one's pages instead of
// memory that lay unused (costly where the host hands memory out lazily), and
// the rename at the commit has none of the old file's pages left to free.
// Dirty pages would first be written out, so then nothing is dropped; the
// kernel tells that through cachestat (Linux 6.5 on), and where it cannot,
// nothing is dropped either. The old file's bytes stay as they are.
void drop_clean_pages(const std::string& path, std::size_t from)
{
#if defined(__x86_64__) || defined(__aarch64__)
    constexpr long cachestat = 451;  // the call's number on both
    // O_NONBLOCK keeps the open from waiting on a named pipe, and O_NOFOLLOW refuses a symbolic
    // link as the last part of the path. Other kinds that still open are sorted out by S_ISREG
    // below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    struct {
        std::uint64_t offset, length;  // length 0: to the end
    } range{0, 0};
    struct {
        std::uint64_t cached, dirty, writeback, evicted, recently_evicted;
    } pages{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) >= from &&
        ::syscall(cachestat, fd, &range, &pages, 0) == 0 && pages.dirty == 0 && pages.writeback == 0 &&
        pages.cached > 0)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
#else
    (void)path;
    (void)from;
#endif
}

}  // namespace

int (*AtomicFile::write_fault)(std::size_t written) = nullptr;
std::size_t AtomicFile::mapped_from = std::size_t{8} << 20;
std::size_t AtomicFile::map_window = std::size_t{64} << 20;
std::size_t AtomicFile::drop_pages_from = std::size_t{64} << 20;
bool (*write_file_hook)(const std::string& path, std::string_view bytes, std::string* error) = nullptr;

AtomicFile::~AtomicFile() { discard(); }

// The limits are copied because the offset of window k follows from both: changing the static
// values while a file is open must not move its windows. discard() has to come first, as unmapping
// still needs the old window_.
void AtomicFile::start(const std::string& path)
{
    discard();
    path_ = path;
    failed_ = false;
    written_ = 0;
    map_from_ = mapped_from;
    window_ = map_window;
}

bool AtomicFile::open(const std::string& path, std::string* error)
{
    start(path);
    drop_clean_pages(path, drop_pages_from);
    // For "out/a.dat" the pattern is "out/.a.dat.tmp-XXXXXX". mkstemp writes the final name over
    // the X's, hence the writable copy ending in a zero byte.
    std::string pattern = folder_of(path) + "/." + base_of(path) + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) {
        failed_ = true;
        set_error(error, "cannot write a temporary file for", path, errno);
        return false;
    }
    // Set only once the file exists, so discard() never unlinks a name that was not created.
    // mkstemp makes the file for its owner alone, which is why the mode is set afterwards.
    temp_ = name.data();
    ::fchmod(fd_, target_mode(path));
    return true;
}

bool AtomicFile::open_in_memory(const std::string& path, std::string* error)
{
    start(path);
    // temp_ stays empty here, so discard() closes the descriptor and has nothing to unlink.
    fd_ = ::memfd_create(base_of(path).c_str(), MFD_CLOEXEC);
    if (fd_ < 0) {
        failed_ = true;
        set_error(error, "cannot make in memory", path, errno);
        return false;
    }
    return true;
}

int AtomicFile::take_fd()
{
    unmap();
    // Reserved windows leave the file longer than its content, so it is cut to written_ before
    // anyone else sees it. Neither pwrite nor the map moves the file position, so the caller gets
    // the descriptor at offset 0.
    if (fd_ < 0 || failed_ || (reserved_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0)) {
        discard();
        return -1;
    }
    reserved_ = false;
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// written_ moves on only after the whole piece is in. A piece that fails halfway may leave bytes
// past written_, but failed_ then keeps the file from being committed.
bool AtomicFile::write(std::string_view bytes, std::string* error)
{
    if (!write_at(written_, bytes, error)) {
        failed_ = true;
        return false;
    }
    written_ += bytes.size();
    return true;
}

bool AtomicFile::write_at(std::size_t offset, std::string_view bytes, std::string* error)
{
    if (fd_ < 0 || failed_) {
        if (error != nullptr && error->empty()) *error = "cannot write " + path_;
        return false;
    }
    // A piece that straddles map_from_ is split: 30 bytes starting 10 below it send 10 by pwrite
    // and 20 into window 0. This also keeps the subtraction below from wrapping.
    if (offset < map_from_) {
        const std::string_view head = bytes.substr(0, map_from_ - offset);
        if (!pwrite_all(offset, head, error)) return false;
        offset += head.size();
        bytes.remove_prefix(head.size());
    }
    while (!bytes.empty()) {
        // With the default sizes, offset 100 MiB lies 92 MiB into the mapped range: window 1, 28
        // MiB in, so this round takes at most 36 MiB.
        const std::size_t k = (offset - map_from_) / window_, at = (offset - map_from_) % window_;
        const std::string_view piece = bytes.substr(0, window_ - at);
        if (char* w = window(k)) {
            // A copy into the map makes no call that returns an error, so the test hook is asked
            // here; on the other branch pwrite_all asks it.
            if (const int fault = write_fault != nullptr ? write_fault(offset) : 0) {
                set_error(error, "cannot write", path_, fault);
                return false;
            }
            std::memcpy(w + at, piece.data(), piece.size());
        } else if (!pwrite_all(offset, piece, error)) {
            return false;
        }
        offset += piece.size();
        bytes.remove_prefix(piece.size());
    }
    return true;
}

bool AtomicFile::pwrite_all(std::size_t offset, std::string_view bytes, std::string* error) const
{
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const int fault = write_fault != nullptr ? write_fault(offset) : 0;
        if (fault != 0) errno = fault;
        const ssize_t n = fault != 0 ? -1 : ::pwrite(fd_, p, left, static_cast<off_t>(offset));
        // An interrupted call is repeated and a short write goes on from where it stopped. A
        // return of 0 sets no errno, so it is reported as ENOSPC instead of looping forever.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            set_error(error, "cannot write", path_, n < 0 ? errno : ENOSPC);
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
        offset += static_cast<std::size_t>(n);
    }
    return true;
}

// The lock is held through reserving and mapping, so two threads asking for the same window get
// one mapping. Copying happens outside the lock, and the pointer holds until unmap(). Windows
// mapped before a failure stay in use, since they are looked up before unmappable_.
char* AtomicFile::window(std::size_t k)
{
    std::lock_guard<std::mutex> lock(windows_lock_);
    if (k < windows_.size() && windows_[k] != nullptr) return windows_[k];
    if (unmappable_) return nullptr;
    const off_t start = static_cast<off_t>(map_from_ + k * window_);
    // Reserving extends the file to the window's end; the commit cuts it back.
    reserved_ = true;
    void* p = MAP_FAILED;
    if (::fallocate(fd_, 0, start, static_cast<off_t>(window_)) == 0)
        p = ::mmap(nullptr, window_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, start);
    if (p == MAP_FAILED) {
        unmappable_ = true;
        return nullptr;
    }
    // Fewer, larger pages in the page cache where the kernel can give them.
    ::madvise(p, window_, MADV_HUGEPAGE);
    // Threads may ask for windows out of order; the numbers skipped stay nullptr until someone
    // needs them.
    if (windows_.size() <= k) windows_.resize(k + 1, nullptr);
    windows_[k] = static_cast<char*>(p);
    return windows_[k];
}

// Must not run while a thread is still in write_at(), which copies through these pointers. Bytes
// stored in a shared mapping stay in the file after it is unmapped.
void AtomicFile::unmap()
{
    for (char* w : windows_)
        if (w != nullptr) ::munmap(w, window_);
    windows_.clear();
    unmappable_ = false;
}

// `end` has to cover every part, since the commit may cut the file there. An earlier failure is
// kept.
void AtomicFile::parts_written(std::size_t end, bool failed)
{
    if (fd_ < 0 || failed_) return;
    written_ = end;
    failed_ = failed;
}

bool AtomicFile::commit(std::string* error)
{
    if (fd_ < 0 || failed_) {
        if (error != nullptr && error->empty()) *error = "cannot write " + path_;
        discard();
        return false;
    }
    unmap();
    // Writing up to 100 MiB reserves windows 0 and 1, which makes the file 136 MiB long; this cuts
    // it back to 100.
    if (reserved_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) {
        set_error(error, "cannot write", path_, errno);
        discard();
        return false;
    }
    reserved_ = false;
    const int fd = fd_;
    // Cleared before the close, so that discard() cannot close the same number again, even when
    // close reports an error.
    fd_ = -1;
    if (::close(fd) != 0) {
        set_error(error, "cannot write", path_, errno);
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
        set_error(error, "cannot replace", path_, errno);
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    // The temporary name is gone after the rename; forgetting it leaves the destructor nothing to
    // unlink.
    temp_.clear();
    return true;
}

// Each field is reset as it is released, so a second call, such as the destructor's after
// commit(), finds nothing to do.
void AtomicFile::discard()
{
    unmap();
    reserved_ = false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

bool write_file_atomically(const std::string& path, std::string_view bytes, std::string* error)
{
    if (write_file_hook != nullptr) return write_file_hook(path, bytes, error);
    AtomicFile file;
    // The chain stops at the first step that fails, with that step's error; the destructor then
    // removes what is left.
    return file.open(path, error) && file.write(bytes, error) && file.commit(error);
}
