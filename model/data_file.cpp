#include "model/data_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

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

// Files from a megabyte on are mapped from the system's cache instead of
// copied into memory of our own: a copy takes as many fresh pages as the file
// has, and on a virtual machine that hands freed memory back to its host the
// first touch of each costs more than the whole parse (about 3 ms a megabyte
// measured). A mapped file that another program cuts short would raise SIGBUS
// where its pages vanished; the handler maps zeros there instead, so the
// readers find zero bytes from the cut on and report them as what they found.
// Each mapping has a slot the handler reads without locks.
constexpr std::size_t map_from = std::size_t{1} << 20;
constexpr int mapping_slots = 16;
struct mapping_slot {
    std::atomic<std::uintptr_t> first{0}, last{0};  // the mapped pages; 0, 0 while free
    std::atomic<bool> taken{false};
};
mapping_slot mappings[mapping_slots];
std::uintptr_t page_bytes = 4096;
struct sigaction bus_before {};  // the disposition for faults that are not ours

void on_bus(int, siginfo_t* info, void*)
{
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (mapping_slot& m : mappings) {
        const std::uintptr_t first = m.first.load(), last = m.last.load();
        if (info->si_code <= 0 || at < first || at >= last) continue;
        // Zeros from the vanished page to the end; the access is then made again.
        const std::uintptr_t from = at & ~(page_bytes - 1);
        if (mmap(reinterpret_cast<void*>(from), last - from, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                 0) != MAP_FAILED)
            return;
        break;
    }
    // Not a mapped data file: a fault comes again under what was there
    // before, a signal another program sent is raised again.
    sigaction(SIGBUS, &bus_before, nullptr);
    if (info->si_code <= 0) raise(SIGBUS);
}

bool bus_guard_installed()
{
    static const bool installed = [] {
        page_bytes = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        struct sigaction sa {};
        sa.sa_sigaction = on_bus;
        sa.sa_flags = SA_SIGINFO;
        sigemptyset(&sa.sa_mask);
        return sigaction(SIGBUS, &sa, &bus_before) == 0;
    }();
    return installed;
}

int take_slot(std::uintptr_t first, std::uintptr_t last)
{
    for (int i = 0; i < mapping_slots; ++i) {
        bool free = false;
        if (!mappings[i].taken.compare_exchange_strong(free, true)) continue;
        mappings[i].last.store(last);
        mappings[i].first.store(first);
        return i;
    }
    return -1;
}

void release_slot(int slot)
{
    mappings[slot].first.store(0);
    mappings[slot].last.store(0);
    mappings[slot].taken.store(false);
}

struct mapped_file {
    char* data = nullptr;
    std::size_t size = 0, bytes = 0;  // bytes of the file, bytes mapped
    int slot = -1;
};

// The first `expected` bytes of the file mapped, or nothing (a small file,
// no free slot, no mapping): the caller reads it instead. A cut before the
// mapping ends the bytes where the file now ends.
mapped_file map_file(int fd, std::size_t expected)
{
    if (expected < map_from || !bus_guard_installed()) return {};
    void* p = mmap(nullptr, expected, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) return {};
    const std::size_t bytes = (expected + page_bytes - 1) / page_bytes * page_bytes;
    const auto first = reinterpret_cast<std::uintptr_t>(p);
    const int slot = take_slot(first, first + bytes);
    struct stat now {};
    if (slot < 0 || fstat(fd, &now) != 0) {
        if (slot >= 0) release_slot(slot);
        munmap(p, expected);
        return {};
    }
    return {static_cast<char*>(p), std::min(expected, static_cast<std::size_t>(now.st_size)), bytes, slot};
}

// Reads up to `expected` bytes into buf; returns how many came before a
// short read (a cut, an error, the end).
std::size_t read_whole(int fd, char* buf, std::size_t expected)
{
    std::size_t at = 0;
    while (at < expected) {
        const ssize_t got = ::read(fd, buf + at, expected - at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        at += static_cast<std::size_t>(got);
    }
    return at;
}

// The numbers a data file is made of, read without the library's general
// parser, which took a third of a large model's load: whole numbers of up to
// nine digits, and reals of up to 19 digits shifted by at most 22 decimal
// places. Such a real is a whole number m times or divided by an exact power
// of ten. Up to 2^53, m is exact in a double and one multiplication or
// division rounds it as from_chars does; beyond, m / 10^k is divided out in
// whole 128-bit numbers and rounded half to even by its remainder. Anything
// else (more digits, a bare point, a larger exponent) returns null and goes
// the general way.
const char* quick_int(const char* p, const char* end, int* value)
{
    const bool negative = p != end && *p == '-';
    const char* digits = negative ? p + 1 : p;
    const char* q = digits;
    int v = 0;
    while (q != end && q - digits < 9 && static_cast<unsigned>(*q - '0') < 10) v = 10 * v + (*q++ - '0');
    if (q == digits || (q != end && !Scanner::is_space(static_cast<unsigned char>(*q)))) return nullptr;
    *value = negative ? -v : v;
    return q;
}

// Eight digits at p as one number, eight bytes at a time; false when one is no digit.
bool eight_digits(const char* p, std::uint64_t* out)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if (((v & 0xF0F0F0F0F0F0F0F0) | (((v + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) != 0x3333333333333333)
        return false;
    v -= 0x3030303030303030;
    v = v * 10 + (v >> 8);  // pairs of digits
    v = (((v & 0x000000FF000000FF) * 0x000F424000000064) + (((v >> 16) & 0x000000FF000000FF) * 0x0000271000000001)) >> 32;
    *out = v;
    return true;
}

// m / 10^k (m above 0, k 1 to 22) rounded to the nearest double, ties to even.
double divided_exactly(std::uint64_t m, int k)
{
    std::uint64_t five = 1;  // 10^k = 5^k 2^k, and 5^22 < 2^52
    for (int i = 0; i < k; ++i) five *= 5;
    const int m_bits = 64 - std::countl_zero(m), five_bits = 64 - std::countl_zero(five);
    // At least 55 bits of quotient; the shifted m stays within 107 bits.
    const int s = std::max(0, 55 + five_bits - m_bits);
    const unsigned __int128 num = static_cast<unsigned __int128>(m) << s;
    const auto q = static_cast<std::uint64_t>(num / five);
    const bool rest = num % five != 0;
    const int shift = 64 - std::countl_zero(q) - 53;
    std::uint64_t mant = q >> shift;
    const std::uint64_t low = q & ((std::uint64_t{1} << shift) - 1), half = std::uint64_t{1} << (shift - 1);
    if (low > half || (low == half && (rest || (mant & 1) != 0))) ++mant;
    const int e2 = shift - s - k;  // about -127 to 0: a normal power of two
    return static_cast<double>(mant) * std::bit_cast<double>(static_cast<std::uint64_t>(e2 + 1023) << 52);
}

const char* quick_real(const char* p, const char* end, double* value)
{
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* q = p;
    const bool negative = q != end && *q == '-';
    if (negative) ++q;
    const char* first = q;
    while (q != end && *q == '0') ++q;  // leading zeros hold no digit of m
    std::uint64_t m = 0;
    int taken = 0, scale = 0;  // digits in m after the leading zeros; the value is m times ten to scale
    const char* from = q;
    for (; q != end && static_cast<unsigned>(*q - '0') < 10; ++q) m = 10 * m + static_cast<unsigned>(*q - '0');
    taken = static_cast<int>(q - from);
    if (q == first || taken > 19) return nullptr;
    if (q != end && *q == '.') {
        const char* point = ++q;
        std::uint64_t eight = 0;
        while (end - q >= 8 && taken <= 11 && eight_digits(q, &eight)) m = m * 100000000 + eight, q += 8, taken += 8;
        for (; q != end && static_cast<unsigned>(*q - '0') < 10; ++q, ++taken) m = 10 * m + static_cast<unsigned>(*q - '0');
        if (q == point || taken > 19) return nullptr;
        scale = -static_cast<int>(q - point);
    }
    if (q != end && (*q == 'e' || *q == 'E')) {
        ++q;
        const bool down = q != end && *q == '-';
        if (q != end && (*q == '-' || *q == '+')) ++q;
        const char* digits = q;
        int e = 0;
        while (q != end && q - digits < 4 && static_cast<unsigned>(*q - '0') < 10) e = 10 * e + (*q++ - '0');
        if (q == digits || (q != end && static_cast<unsigned>(*q - '0') < 10)) return nullptr;
        scale += down ? -e : e;
    }
    if (q != end && !Scanner::is_space(static_cast<unsigned char>(*q))) return nullptr;
    double v = 0.0;
    if (m == 0)
        v = 0.0;
    else if (m <= (std::uint64_t{1} << 53) && scale >= 0 && scale <= 22)
        v = static_cast<double>(m) * powers[scale];
    else if (m <= (std::uint64_t{1} << 53) && scale < 0 && scale >= -22)
        v = static_cast<double>(m) / powers[-scale];
    else if (scale < 0 && scale >= -22)
        v = divided_exactly(m, -scale);
    else
        return nullptr;
    *value = negative ? -v : v;
    return q;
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
    DataFile* f = new DataFile();
    f->name_ = name;
    if (const mapped_file m = map_file(fd, expected); m.data != nullptr) {
        ::close(fd);
        f->data_ = m.data, f->size_ = m.size, f->mapped_bytes_ = m.bytes, f->mapping_ = m.slot;
        f->pos = f->data_;
        f->reading_at(f->data_);
        return f;
    }
    char* buf = expected > 0 ? static_cast<char*>(std::malloc(expected)) : nullptr;
    if (expected > 0 && buf == nullptr) {
        ::close(fd);
        delete f;
        return nullptr;
    }
    // At most the size taken above: bytes a writer appends meanwhile, a cut
    // that shortens the file, or a read error (a network file gone) leave a
    // buffer that ends where reading stopped, and the readers report the
    // cut as in any short file. So does a mapped file cut before it was mapped.
    const std::size_t size = expected > 0 ? read_whole(fd, buf, expected) : 0;
    ::close(fd);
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


DataFile::~DataFile()
{
    if (mapping_ < 0) {
        std::free(data_);
        return;
    }
    release_slot(mapping_);
    munmap(data_, mapped_bytes_);
}

void DataFile::reading_at(const char* at)
{
    if (mapping_ < 0 || at < data_ || at > data_ + size_) return;
    const std::size_t offset = static_cast<std::size_t>(at - data_);
    // In steps of some megabytes: each handing back costs the other readers' threads a TLB flush.
    constexpr std::size_t step = std::size_t{8} << 20, ahead = std::size_t{32} << 20;
    if (offset + ahead > brought_in_ + step || brought_in_ == 0) {
        const std::size_t to = std::min(mapped_bytes_, (offset + ahead) / page_bytes * page_bytes);
        // Mapped at once, not a fault at each page; without MADV_POPULATE_READ (before Linux 5.14) page by page.
        if (to > brought_in_) madvise(data_ + brought_in_, to - brought_in_, MADV_POPULATE_READ);
        brought_in_ = std::max(brought_in_, to);
    }
    const std::size_t behind = offset / page_bytes * page_bytes;
    if (behind >= let_go_ + step) {
        madvise(data_ + let_go_, behind - let_go_, MADV_DONTNEED);
        let_go_ = behind;
    }
}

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
    if (const char* after = quick_int(q, end_, value)) {
        p_ = after;
        return Scan::ok;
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
    if (const char* after = quick_real(q, end_, &v)) {
        *value = v;
        p_ = after;
        return Scan::ok;
    }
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
