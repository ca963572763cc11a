// Files written whole or not at all: the bytes go to a temporary file in the
// target's own folder, which replaces the target only once it is complete, so
// a full disk or a kill in the middle leaves the old file as it was.
#pragma once
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();  // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file beside `path`. False with *error set when
    // the folder cannot take it.
    bool open(const std::string& path, std::string* error);
    // The same file made in memory only (memfd), under the name `path`;
    // take_fd() then hands it over instead of commit().
    bool open_in_memory(const std::string& path, std::string* error);
    // The complete file's descriptor, now the caller's; -1 when a write failed.
    int take_fd();
    // Appends bytes; false with *error on the first failed write (later
    // writes and commit then fail too).
    bool write(std::string_view bytes, std::string* error);
    // Closes the temporary file and renames it over the target. False with
    // *error when closing or renaming fails; the target is then unchanged and
    // the temporary file is gone.
    bool commit(std::string* error);
    // Drops the temporary file; the target is unchanged.
    void discard();

    const std::string& path() const { return path_; }

    // Writing from several threads at once: the bytes so far, then bytes
    // at `offset` of the file (threads write disjoint ranges; the file's
    // state is not touched, so the caller keeps the first error), then the
    // end of what they wrote, where the next write() appends. With `failed`
    // (a part could not be written), later writes and commit fail.
    std::size_t size() const { return written_; }
    bool write_at(std::size_t offset, std::string_view bytes, std::string* error);
    void parts_written(std::size_t end, bool failed);

    // Bytes from mapped_from on go through a shared mapping of the temporary
    // file, map_window bytes at a time, instead of pwrite: pwrite holds the
    // file's lock while the kernel finds and clears each new page, so threads
    // writing one file side by side would queue there; faults on a mapping
    // run side by side. Both are multiples of the page size (tests lower
    // them to take that path on small files).
    static std::size_t mapped_from, map_window;

    // An old target of at least this many bytes whose pages in memory are
    // all clean has them dropped when its new version is opened: the new
    // file's pages then come from the memory just freed, and the rename
    // frees none (tests lower it).
    static std::size_t drop_pages_from;

    // For tests only: when set, called before each write with the bytes
    // written so far; a non-zero result fails that write with this errno, as
    // a full disk (ENOSPC) would.
    static int (*write_fault)(std::size_t written);

private:
    void start(const std::string& path);  // a new file of that name: nothing written, nothing failed
    // Window k of the map: the map_window bytes from mapped_from + k *
    // map_window on, their space reserved before they are mapped, so that a
    // full disk fails the reservation (those bytes then go by pwrite, which
    // reports it) and never a store into the map. nullptr: no map there.
    char* window(std::size_t k);
    bool pwrite_all(std::size_t offset, std::string_view bytes, std::string* error) const;
    void unmap();

    std::string path_, temp_;
    int fd_ = -1;
    bool failed_ = false;
    std::size_t written_ = 0;
    std::size_t map_from_ = 0, window_ = 0;  // mapped_from and map_window when the file was opened
    std::mutex windows_lock_;      // guards the three below among writing threads
    std::vector<char*> windows_;   // the mapped windows by number (nullptr: not mapped yet)
    bool reserved_ = false;        // space was reserved past the end: cut it off at the commit
    bool unmappable_ = false;      // a reservation or mapping failed: no further windows
};

// One whole file in one call, through AtomicFile.
bool write_file_atomically(const std::string& path, std::string_view bytes, std::string* error);

// For fuzz targets only: when set, write_file_atomically hands the bytes
// here instead of to the disk and returns what it returns, so thousands of
// runs a second write no files.
extern bool (*write_file_hook)(const std::string& path, std::string_view bytes, std::string* error);
