// Files written whole or not at all: the bytes go to a temporary file in the
// target's own folder, which replaces the target only once it is complete, so
// a full disk or a kill in the middle leaves the old file as it was.
#pragma once
#include <string>
#include <string_view>

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();  // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file beside `path`. False with *error set when
    // the folder cannot take it.
    bool open(const std::string& path, std::string* error);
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

    // For tests only: when set, called before each write with the bytes
    // written so far; a non-zero result fails that write with this errno, as
    // a full disk (ENOSPC) would.
    static int (*write_fault)(std::size_t written);

private:
    std::string path_, temp_;
    int fd_ = -1;
    bool failed_ = false;
    std::size_t written_ = 0;
};

// One whole file in one call, through AtomicFile.
bool write_file_atomically(const std::string& path, std::string_view bytes, std::string* error);

// For fuzz targets only: when set, write_file_atomically hands the bytes
// here instead of to the disk and returns what it returns, so thousands of
// runs a second write no files.
extern bool (*write_file_hook)(const std::string& path, std::string_view bytes, std::string* error);
