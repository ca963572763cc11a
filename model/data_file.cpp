#include "model/data_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

DataFile* DataFile::open(const std::string& name)
{
    int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) return nullptr;
    struct stat st {};
    // Devices are not data files, and some (/dev/zero, /dev/urandom) never end.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    DataFile* f = new DataFile();
    f->name_ = name;
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            madvise(p, static_cast<std::size_t>(st.st_size), MADV_SEQUENTIAL);
            f->data_ = static_cast<const char*>(p);
            f->size_ = static_cast<std::size_t>(st.st_size);
            f->mapped_ = true;
        }
    }
    if (!f->mapped_) {
        // Pipes, devices and files that cannot be mapped: read them whole.
        std::size_t cap = 1 << 16, size = 0;
        char* buf = static_cast<char*>(std::malloc(cap));
        for (;;) {
            if (size == cap) {
                cap *= 2;
                buf = static_cast<char*>(std::realloc(buf, cap));
            }
            ssize_t got = ::read(fd, buf + size, cap - size);
            if (got <= 0) break;
            size += static_cast<std::size_t>(got);
        }
        f->data_ = buf;
        f->size_ = size;
    }
    ::close(fd);
    f->pos = f->data_;
    return f;
}

DataFile::~DataFile()
{
    if (mapped_)
        munmap(const_cast<char*>(data_), size_);
    else
        std::free(const_cast<char*>(data_));
}

int DataFile::line_of(const char* at) const
{
    return 1 + static_cast<int>(std::count(data_, at, '\n'));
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
