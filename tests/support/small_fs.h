// A small file system of our own for the tests of failed writes: a tmpfs of
// a few pages mounted on a fresh folder, which can be filled to the last
// byte or made read-only. Mounting needs the privilege to mount; where it is
// missing, ok() is false and the tests fall back to AtomicFile's fault hook.
#pragma once
#include <string>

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

}  // namespace testsupport
