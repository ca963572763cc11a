#include "model/safe_write.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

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
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

int (*AtomicFile::write_fault)(std::size_t written) = nullptr;
bool (*write_file_hook)(const std::string& path, std::string_view bytes, std::string* error) = nullptr;

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& path, std::string* error)
{
    discard();
    path_ = path;
    failed_ = false;
    written_ = 0;
    std::string pattern = folder_of(path) + "/." + base_of(path) + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) {
        failed_ = true;
        set_error(error, "cannot write a temporary file for", path, errno);
        return false;
    }
    temp_ = name.data();
    ::fchmod(fd_, target_mode(path));
    return true;
}

bool AtomicFile::write(std::string_view bytes, std::string* error)
{
    if (!write_at(written_, bytes, error)) {
        failed_ = true;
        return false;
    }
    written_ += bytes.size();
    return true;
}

bool AtomicFile::write_at(std::size_t offset, std::string_view bytes, std::string* error) const
{
    if (fd_ < 0 || failed_) {
        if (error != nullptr && error->empty()) *error = "cannot write " + path_;
        return false;
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const int fault = write_fault != nullptr ? write_fault(offset) : 0;
        if (fault != 0) errno = fault;
        const ssize_t n = fault != 0 ? -1 : ::pwrite(fd_, p, left, static_cast<off_t>(offset));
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
    const int fd = fd_;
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
    temp_.clear();
    return true;
}

void AtomicFile::discard()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

bool write_file_atomically(const std::string& path, std::string_view bytes, std::string* error)
{
    if (write_file_hook != nullptr) return write_file_hook(path, bytes, error);
    AtomicFile file;
    return file.open(path, error) && file.write(bytes, error) && file.commit(error);
}
