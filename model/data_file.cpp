#include "model/data_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "model/cores.h"

void (*DataFile::between_size_and_read)(const std::string& name) = nullptr;

namespace {

// What a file that is not a regular one is, for the refusal.
const char* kind_of(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Files are read in parts of at least this size side by side: for a file the
// system has cached, reading is copying, and the first touch of every page
// of the buffer costs as much again; both spread over the cores.
constexpr std::size_t read_part = std::size_t{16} << 20;

// Large buffers in huge pages where the system offers them. One read into
// a buffer of hundreds of megabytes faults its pages in one by one, which
// costs more than the copy itself, so such a buffer is populated in one
// call first, unless it is read in parts, which fault their pages in side by side.
char* take_buffer(std::size_t size)
{
    if (size == 0) return nullptr;
    constexpr std::size_t huge = std::size_t(2) << 20;
    if (size < 4 * huge) return static_cast<char*>(std::malloc(size));
    void* p = nullptr;
    if (posix_memalign(&p, huge, size) != 0) return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(p, size, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    if (part_count(size, read_part) < 2)
        madvise(p, size, MADV_POPULATE_WRITE);  // where it fails, the read faults the pages in
#endif
    return static_cast<char*>(p);
}

// Reads [first, last) of the file into buf + first; returns how many bytes
// came before a short read (a cut, an error, the end).
std::size_t read_range(int fd, char* buf, std::size_t first, std::size_t last)
{
    std::size_t at = first;
    while (at < last) {
        const ssize_t got = ::pread(fd, buf + at, last - at, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        at += static_cast<std::size_t>(got);
    }
    return at - first;
}

// The bytes of the file up to `expected`, in parts side by side when large;
// the buffer ends where the first part that came short stopped.
std::size_t read_whole(int fd, char* buf, std::size_t expected)
{
    struct part {
        std::size_t first, length, got;
    };
    std::vector<part> parts;
    std::mutex lock;
    for_parts(expected, read_part, [&](std::size_t first, std::size_t last) {
        const std::size_t got = read_range(fd, buf, first, last);
        std::lock_guard<std::mutex> hold(lock);
        parts.push_back({first, last - first, got});
    });
    std::sort(parts.begin(), parts.end(), [](const part& a, const part& b) { return a.first < b.first; });
    std::size_t size = 0;
    for (const part& p : parts) {
        size = p.first + p.got;
        if (p.got < p.length) break;
    }
    return size;
}

}  // namespace

DataFile* DataFile::open(const std::string& name, std::string* refusal)
{
    // Without O_NONBLOCK, opening a named pipe waits for a writer for ever.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        if (refusal != nullptr) *refusal = name + " is " + kind_of(st.st_mode) + ", not a data file";
        ::close(fd);
        return nullptr;
    }
    if (between_size_and_read != nullptr) between_size_and_read(name);
    const std::size_t expected = static_cast<std::size_t>(st.st_size);
    char* buf = take_buffer(expected);
    if (expected > 0 && buf == nullptr) {
        ::close(fd);
        return nullptr;
    }
    // At most the size taken above: bytes a writer appends meanwhile, a cut
    // that shortens the file, or a read error (a network file gone) leave a
    // buffer that ends where reading stopped, and the readers report the
    // cut as in any short file.
    const std::size_t size = expected > 0 ? read_whole(fd, buf, expected) : 0;
    ::close(fd);
    DataFile* f = new DataFile();
    f->name_ = name;
    f->data_ = buf;
    f->size_ = size;
    f->pos = f->data_;
    return f;
}

DataFile* DataFile::from_bytes(const std::string& name, std::string_view bytes)
{
    DataFile* f = new DataFile();
    f->name_ = name;
    if (!bytes.empty()) {
        f->data_ = static_cast<char*>(std::malloc(bytes.size()));
        if (f->data_ == nullptr) {
            delete f;
            return nullptr;
        }
        std::memcpy(f->data_, bytes.data(), bytes.size());
        f->size_ = bytes.size();
    }
    f->pos = f->data_;
    return f;
}

DataFile::~DataFile() { std::free(data_); }

int DataFile::line_of(const char* at) const
{
    return 1 + static_cast<int>(std::count(static_cast<const char*>(data_), at, '\n'));
}

const char* Scanner::word_end(const char* from) const
{
    while (from != end_ && !is_space(static_cast<unsigned char>(*from))) ++from;
    return from;
}

const char* Scanner::next_token()
{
    skip_space();
    return p_;
}

Scan Scanner::read_int(int* value)
{
    skip_space();
    if (p_ == end_) return Scan::end_of_file;
    const char* q = p_;
    if (*q == '+') {
        ++q;
        if (q == end_ || *q < '0' || *q > '9') return Scan::not_a_number;
    }
    auto [ptr, ec] = std::from_chars(q, end_, *value);
    if (ptr == q || (ptr != end_ && !is_space(static_cast<unsigned char>(*ptr)))) return Scan::not_a_number;
    if (ec == std::errc::result_out_of_range) return Scan::out_of_range;
    p_ = ptr;
    return Scan::ok;
}

Scan Scanner::read_real(double* value)
{
    skip_space();
    if (p_ == end_) return Scan::end_of_file;
    const char* q = p_;
    if (*q == '+') {
        ++q;
        if (q == end_ || *q == '-' || *q == '+') return Scan::not_a_number;
    }
    double v = 0.0;
    auto [ptr, ec] = std::from_chars(q, end_, v, std::chars_format::general);
    if (ec == std::errc() && (ptr == end_ || is_space(static_cast<unsigned char>(*ptr))) && std::isfinite(v)) {
        *value = v;
        p_ = ptr;
        return Scan::ok;
    }
    // Rare forms (hexadecimal, values that underflow, infinities): let the C
    // library decide, as the format's own conversion would.
    const char* w = word_end(p_);
    std::size_t len = static_cast<std::size_t>(w - p_);
    if (len == 0 || len > 400) return Scan::not_a_number;
    char buf[401];
    std::memcpy(buf, p_, len);
    buf[len] = '\0';
    char* stop = nullptr;
    double s = std::strtod(buf, &stop);
    if (stop != buf + len) return Scan::not_a_number;
    if (!std::isfinite(s)) return Scan::out_of_range;
    *value = s;
    p_ = w;
    return Scan::ok;
}

Scan Scanner::read_line(std::string_view* line)
{
    if (p_ == end_) return Scan::end_of_file;
    const void* nl = std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_));
    const char* stop = nl ? static_cast<const char*>(nl) : end_;
    *line = std::string_view(p_, static_cast<std::size_t>(stop - p_));
    p_ = nl ? stop + 1 : end_;
    return Scan::ok;
}

void Scanner::discard_line()
{
    std::string_view ignored;
    read_line(&ignored);
}

std::string Scanner::describe(const char* at) const
{
    while (at != end_ && is_space(static_cast<unsigned char>(*at))) ++at;
    if (at == end_) return "the end of the file";
    const char* w = word_end(at);
    std::size_t len = static_cast<std::size_t>(w - at);
    constexpr std::size_t shown = 32;
    bool numeric = len <= shown && std::all_of(at, w, [](char c) {
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    });
    if (numeric) return std::string(at, w);
    return quote_word(std::string_view(at, len));
}

std::string quote_word(std::string_view word)
{
    constexpr std::size_t shown = 32;
    std::string out = "\"";
    static const char hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < std::min(word.size(), shown); ++i) {
        unsigned char c = static_cast<unsigned char>(word[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    out += '"';
    if (word.size() > shown) out += "...";
    return out;
}

std::string format_problem(const DataFile& file, const char* at, const std::string& expected,
                           const std::string& found)
{
    // At the end of the file, name the line the last byte is on.
    const char* where = at;
    if (where == file.end() && where != file.begin() && where[-1] == '\n') --where;
    return file.name() + ":" + std::to_string(file.line_of(where)) + ": expected " + expected + ", found " +
           found + "\n";
}
