// A small file system of our own for the tests of failed writes: a tmpfs of
// a few pages mounted on a fresh folder, which can be filled to the last
// byte or made read-only. Mounting needs the privilege to mount; where it is
// missing, ok() is false and the tests fall back to AtomicFile's fault hook.
#pragma once
#include <string>

#include "model/safe_write.h"

namespace testsupport {

class SmallFs {
public:
    explicit SmallFs(std::size_t bytes = 256 * 1024);
    ~SmallFs();  // unmounts and removes the folder
    SmallFs(const SmallFs&) = delete;
    SmallFs& operator=(const SmallFs&) = delete;

    bool ok() const { return mounted_; }
    // Why mounting failed (for the skip message).
    const std::string& why() const { return why_; }
    const std::string& path() const { return path_; }
    // Writes a filler file until the file system has no byte left.
    bool fill();
    // Remounts the file system read-only.
    bool make_read_only();

private:
    std::string path_, why_;
    bool mounted_ = false;
};

// For its scope, files written from `from` bytes on go through a mapping of
// the temporary file, `window` bytes at a time (both multiples of the page
// size), as large files do.
struct MappedWrites {
    std::size_t from, window;
    MappedWrites(std::size_t f, std::size_t w) : from(AtomicFile::mapped_from), window(AtomicFile::map_window)
    {
        AtomicFile::mapped_from = f;
        AtomicFile::map_window = w;
    }
    ~MappedWrites()
    {
        AtomicFile::mapped_from = from;
        AtomicFile::map_window = window;
    }
    MappedWrites(const MappedWrites&) = delete;
    MappedWrites& operator=(const MappedWrites&) = delete;
};

}  // namespace testsupport
