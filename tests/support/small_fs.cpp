/*
 * Gives tests a real file system that can run out of space or turn read-only: the constructor
 * makes a fresh folder, then mounts a size-limited tmpfs on it. A folder that cannot be made
 * throws; a refused mount is kept as text in why_ instead, so callers check ok() before fill or
 * make_read_only.
 */
#include "tests/support/small_fs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace testsupport {

SmallFs::SmallFs(std::size_t bytes)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "teldra-smallfs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("teldra-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
        mounted_ = true;
    else
        why_ = std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
}

SmallFs::~SmallFs()
{
    // Unmounting comes before removal, and the detached form goes through even while a file in
    // there is open.
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

bool SmallFs::fill()
{
    const int fd = ::open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    std::vector<char> block(4096, 'f');
    // Whole pages first, then single bytes, until nothing more fits.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    // Read before close, which may change errno.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

bool SmallFs::make_read_only()
{
    return mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace testsupport
