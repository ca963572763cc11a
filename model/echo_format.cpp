#include "model/echo_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "model/model_store.h"

std::uint64_t echo_bytes_total = 0;

namespace {

// Right-aligns [s, e) (already written at out) to width.
char* pad_to(char* out, char* e, int width)
{
    std::ptrdiff_t len = e - out;
    if (len >= width) return e;
    std::ptrdiff_t shift = width - len;
    std::memmove(out + shift, out, static_cast<std::size_t>(len));
    std::memset(out, ' ', static_cast<std::size_t>(shift));
    return out + width;
}

char* fallback(char* out, double v, int width, int prec, char conv)
{
    char fmt[16];
    std::snprintf(fmt, sizeof fmt, "%%%d.%d%c", width, prec, conv);
    int n = std::snprintf(out, 400, fmt, v);
    return out + (n < 0 ? 0 : (n > 399 ? 399 : n));
}

constexpr std::uint64_t pow10_table[] = {1ull,
                                         10ull,
                                         100ull,
                                         1000ull,
                                         10000ull,
                                         100000ull,
                                         1000000ull,
                                         10000000ull,
                                         100000000ull,
                                         1000000000ull,
                                         10000000000ull,
                                         100000000000ull,
                                         1000000000000ull,
                                         10000000000000ull,
                                         100000000000000ull,
                                         1000000000000000ull,
                                         10000000000000000ull,
                                         100000000000000000ull};

}  // namespace

char* format_int(char* out, int value, int width)
{
    char* e = std::to_chars(out, out + 16, value).ptr;
    return pad_to(out, e, width);
}

char* format_fixed(char* out, double value, int width, int prec)
{
    // Exact: value * 10^prec rounded half to even in 128-bit integers, which
    // is what printf does with the exact binary value. Huge or non-finite
    // values and long precisions take the C library's own path.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18 || prec > 6) return fallback(out, value, width, prec, 'f');
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bool negative = bits >> 63;
    int exp_field = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t mant = bits & ((std::uint64_t{1} << 52) - 1);
    int e2;
    if (exp_field == 0) {
        e2 = -1074;
    } else {
        mant |= std::uint64_t{1} << 52;
        e2 = exp_field - 1075;
    }
    const std::uint64_t scale = pow10_table[prec];
    unsigned __int128 n = static_cast<unsigned __int128>(mant) * scale;
    unsigned __int128 q;
    if (e2 >= 0) {
        q = n << e2;
    } else if (-e2 >= 127) {
        q = 0;  // n < 2^74, so the value is far below one half unit
    } else {
        int s = -e2;
        q = n >> s;
        unsigned __int128 rem = n & ((static_cast<unsigned __int128>(1) << s) - 1);
        unsigned __int128 half = static_cast<unsigned __int128>(1) << (s - 1);
        if (rem > half || (rem == half && (q & 1))) ++q;
    }
    std::uint64_t whole, frac;
    if (q >> 64 == 0) {
        std::uint64_t q64 = static_cast<std::uint64_t>(q);
        whole = q64 / scale;
        frac = q64 % scale;
    } else {
        whole = static_cast<std::uint64_t>(q / scale);
        frac = static_cast<std::uint64_t>(q % scale);
    }
    char* p = out;
    if (negative) *p++ = '-';
    p = std::to_chars(p, p + 24, whole).ptr;
    if (prec > 0) {
        *p++ = '.';
        for (int i = prec - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + frac % 10);
            frac /= 10;
        }
        p += prec;
    }
    return pad_to(out, p, width);
}

char* format_sci(char* out, double value, int width, int prec)
{
    if (prec > 15 || !std::isfinite(value) || (value != 0.0 && !std::isnormal(value)))
        return fallback(out, value, width, prec, 'e');
    char* p = out;
    if (std::signbit(value)) *p++ = '-';
    char digits[24];
    int nd = 0;
    int exp10 = 0;
    if (value == 0.0) {
        digits[nd++] = '0';
    } else {
        // The shortest round-trip digits sit within half an ulp of the
        // value; for a normal double that is far finer than prec + 1
        // significant digits, so rounding them gives printf's result except
        // at an exact midpoint, which the exact conversion then settles.
        char s[40];
        char* e = std::to_chars(s, s + sizeof s, std::fabs(value), std::chars_format::scientific).ptr;
        const char* c = s;
        while (c != e && *c != 'e') {
            if (*c != '.') digits[nd++] = *c;
            ++c;
        }
        std::from_chars(c + 1 + (c[1] == '+'), e, exp10);
        if (nd > prec + 1) {
            if (nd == prec + 2 && digits[prec + 1] == '5') {
                char* r = std::to_chars(p, p + 400, value < 0 ? -value : value, std::chars_format::scientific, prec).ptr;
                return pad_to(out, r, width);
            }
            bool up = digits[prec + 1] >= '5';
            nd = prec + 1;
            if (up) {
                int i = prec;
                while (i >= 0 && digits[i] == '9') digits[i--] = '0';
                if (i >= 0) {
                    ++digits[i];
                } else {
                    digits[0] = '1';
                    ++exp10;
                }
            }
        }
    }
    while (nd < prec + 1) digits[nd++] = '0';
    *p++ = digits[0];
    if (prec > 0) {
        *p++ = '.';
        std::memcpy(p, digits + 1, static_cast<std::size_t>(prec));
        p += prec;
    }
    *p++ = 'e';
    *p++ = exp10 < 0 ? '-' : '+';
    int ax = exp10 < 0 ? -exp10 : exp10;
    if (ax < 10) *p++ = '0';
    p = std::to_chars(p, p + 8, ax).ptr;
    return pad_to(out, p, width);
}

namespace {

// The buffer of the last echo that ended, for the next one: a load runs
// several passes, and the fuzz targets many thousands a second.
thread_local char* spare_buffer = nullptr;

}  // namespace

Echo::Echo() : on_(console_echo != 0)
{
    buf_ = spare_buffer != nullptr ? spare_buffer : static_cast<char*>(std::malloc(capacity));
    spare_buffer = nullptr;
    cur_ = buf_;
    limit_ = buf_ + capacity;
}

// Starts small: a worker's part may be a few lines, and grows as it writes.
Echo::Echo(in_memory_t) : on_(console_echo != 0), memory_(true)
{
    constexpr std::size_t first_size = 4096;
    buf_ = static_cast<char*>(std::malloc(first_size));
    cur_ = buf_;
    limit_ = buf_ + first_size;
}

Echo::~Echo()
{
    if (memory_) {
        std::free(buf_);
        return;
    }
    flush();
    if (spare_buffer == nullptr)
        spare_buffer = buf_;
    else
        std::free(buf_);
}

void Echo::text(std::string_view s)
{
    if (!on_) return;
    if (s.size() > capacity / 2 && !memory_) {
        flush();
        std::fwrite(s.data(), 1, s.size(), stdout);
        echo_bytes_total += s.size();
        if (!s.empty()) last_ = s.back();
        return;
    }
    room(s.size());
    std::memcpy(cur_, s.data(), s.size());
    cur_ += s.size();
}

void Echo::problem(std::string_view s)
{
    ++reader_problem_count;
    if (!on_) {
        std::fwrite(s.data(), 1, s.size(), stdout);
        return;
    }
    end_line();
    text(s);
}

void Echo::end_line()
{
    char last = cur_ != buf_ ? cur_[-1] : last_;
    if (last != '\n') lit("\n");
}

void Echo::flush()
{
    if (memory_) {
        // Called when the buffer is nearly full: make it twice as large.
        const std::size_t used = static_cast<std::size_t>(cur_ - buf_);
        const std::size_t size = 2 * static_cast<std::size_t>(limit_ - buf_);
        char* grown = static_cast<char*>(std::realloc(buf_, size));
        if (grown == nullptr) std::abort();
        buf_ = grown;
        cur_ = buf_ + used;
        limit_ = buf_ + size;
        return;
    }
    if (cur_ == buf_) return;
    std::size_t n = static_cast<std::size_t>(cur_ - buf_);
    std::fwrite(buf_, 1, n, stdout);
    echo_bytes_total += n;
    last_ = cur_[-1];
    cur_ = buf_;
}
