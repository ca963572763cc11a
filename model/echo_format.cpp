#include "model/echo_format.h"

#include <algorithm>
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
                                         100000000000000000ull,
                                         1000000000000000000ull,
                                         10000000000000000000ull};

constexpr double pow10_double[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// round(a / 10^t) for results below 10^9, in double arithmetic: the powers
// of ten are exact and the product or quotient is rounded once, so it lies
// within 1.2e-7 of the exact value, and away from a midpoint its nearest
// integer is the exact one's. False near a midpoint, or out of range.
bool scaled_round_quick(double a, int t, std::uint64_t* q)
{
    if (t < -22 || t > 22) return false;
    const double y = t <= 0 ? a * pow10_double[-t] : a / pow10_double[t];
    if (!(y < 1e9)) return false;
    const std::int64_t whole = static_cast<std::int64_t>(y);  // y is positive: truncation is the floor
    const double part = y - static_cast<double>(whole);       // exact: y is far below 2^52
    if (std::fabs(part - 0.5) < 1e-6) return false;
    *q = static_cast<std::uint64_t>(whole) + (part > 0.5 ? 1 : 0);
    return true;
}

// round(m * 2^e2 / 10^t), half to even on the exact value, into *q; false
// where the intermediate products would not fit 128 bits.
bool scaled_round(std::uint64_t m, int e2, int t, unsigned __int128* q)
{
    using u128 = unsigned __int128;
    if (t <= 0) {
        if (-t > 22) return false;
        u128 n = static_cast<u128>(m) * pow10_table[std::min(-t, 17)];
        if (-t > 17) n *= pow10_table[-t - 17];
        if (e2 >= 0) {
            if (e2 >= 128 || (n >> (127 - e2)) != 0) return false;
            *q = n << e2;
            return true;
        }
        const int s = -e2;
        if (s >= 127) return false;
        u128 r = n >> s;
        const u128 rem = n & ((static_cast<u128>(1) << s) - 1);
        const u128 half = static_cast<u128>(1) << (s - 1);
        if (rem > half || (rem == half && (r & 1))) ++r;
        *q = r;
        return true;
    }
    if (t > 17) return false;
    const std::uint64_t p = pow10_table[t];
    if (e2 >= 0) {
        if (e2 > 74) return false;
        const u128 n = static_cast<u128>(m) << e2;
        u128 r = n / p;
        const u128 rem = n % p;
        if (2 * rem > p || (2 * rem == p && (r & 1))) ++r;
        *q = r;
        return true;
    }
    const int s = -e2;
    if (s > 63) return false;
    // m / 2^s = a + r1 / 2^s, and a = r * p + r2: the fraction left over
    // is (r2 * 2^s + r1) / (p * 2^s).
    const std::uint64_t a = m >> s, r1 = m & ((std::uint64_t{1} << s) - 1);
    std::uint64_t r = a / p;
    const std::uint64_t r2 = a % p;
    const u128 twice_left = 2 * ((static_cast<u128>(r2) << s) + r1);
    const u128 whole = static_cast<u128>(p) << s;
    if (twice_left > whole || (twice_left == whole && (r & 1))) ++r;
    *q = r;
    return true;
}

// round(|value| / 10^t), value = m * 2^e2, half to even on the exact value:
// the double product where it is safe, the exact integers otherwise.
bool round_scaled(double value, std::uint64_t m, int e2, int t, unsigned __int128* q)
{
    std::uint64_t quick = 0;
    if (scaled_round_quick(std::fabs(value), t, &quick)) {
        *q = quick;
        return true;
    }
    return scaled_round(m, e2, t, q);
}

}  // namespace

char* format_int(char* out, int value, int width)
{
    char* e = std::to_chars(out, out + 16, value).ptr;
    return pad_to(out, e, width);
}

char* format_fixed(char* out, double value, int width, int prec)
{
    // value * 10^prec rounded half to even on the exact binary value, as
    // printf rounds it. Huge or non-finite values and long precisions take
    // the C library's own path.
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
    unsigned __int128 q = 0;
    if (!round_scaled(value, mant, e2, -prec, &q)) q = 0;  // below 2^-127 of a unit: far below one half
    std::uint64_t whole, frac;
    if (q >> 64 == 0) {
        std::uint64_t q64 = static_cast<std::uint64_t>(q);
        whole = q64 / scale;
        frac = q64 % scale;
    } else {
        whole = static_cast<std::uint64_t>(q / scale);
        frac = static_cast<std::uint64_t>(q % scale);
    }
    // Written in place after the padding, its length known first.
    int whole_digits = 1;
    while (whole_digits < 20 && whole >= pow10_table[whole_digits]) ++whole_digits;
    const int len = (negative ? 1 : 0) + whole_digits + (prec > 0 ? prec + 1 : 0);
    char* p = out;
    for (int i = len; i < width; ++i) *p++ = ' ';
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
    return p;
}

namespace {

// The digits of a value's shortest round-trip form rounded to prec + 1:
// the path for magnitudes the exact integers cannot reach.
int shortest_rounded(double value, int prec, char* digits, int* exp10, bool* midpoint)
{
    char s[40];
    char* e = std::to_chars(s, s + sizeof s, std::fabs(value), std::chars_format::scientific).ptr;
    const char* c = s;
    int nd = 0;
    while (c != e && *c != 'e') {
        if (*c != '.') digits[nd++] = *c;
        ++c;
    }
    std::from_chars(c + 1 + (c[1] == '+'), e, *exp10);
    *midpoint = false;
    if (nd > prec + 1) {
        // The shortest digits sit within half an ulp of the value, far finer
        // than prec + 1 digits, so rounding them is exact except at a midpoint.
        if (nd == prec + 2 && digits[prec + 1] == '5') {
            *midpoint = true;
            return nd;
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
                ++*exp10;
            }
        }
    }
    return nd;
}

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Sign, the prec + 1 digits of d with a point after the first, and the
// exponent, right-aligned to width: written in place, no move after.
char* emit_sci(char* out, bool negative, std::uint64_t d, int prec, int exp10, int width)
{
    const int ax = exp10 < 0 ? -exp10 : exp10;
    const int exp_digits = ax < 100 ? 2 : 3;
    const int len = (negative ? 1 : 0) + 1 + (prec > 0 ? prec + 1 : 0) + 2 + exp_digits;
    char* p = out;
    for (int i = len; i < width; ++i) *p++ = ' ';
    if (negative) *p++ = '-';
    if (prec > 0) {
        // Two digits a step, from the last one back to the point.
        int i = prec + 1;
        for (; i >= 3; i -= 2) {
            std::memcpy(p + i - 1, digit_pairs + 2 * (d % 100), 2);
            d /= 100;
        }
        if (i == 2) {
            p[2] = static_cast<char>('0' + d % 10);
            d /= 10;
        }
        p[1] = '.';
    }
    p[0] = static_cast<char>('0' + d);
    p += prec > 0 ? prec + 2 : 1;
    *p++ = 'e';
    *p++ = exp10 < 0 ? '-' : '+';
    if (exp_digits == 3) *p++ = static_cast<char>('0' + ax / 100);
    *p++ = static_cast<char>('0' + ax / 10 % 10);
    *p++ = static_cast<char>('0' + ax % 10);
    return p;
}

}  // namespace

char* format_sci(char* out, double value, int width, int prec)
{
    if (prec > 15 || !std::isfinite(value) || (value != 0.0 && !std::isnormal(value)))
        return fallback(out, value, width, prec, 'e');
    const bool negative = std::signbit(value);
    if (value == 0.0) return emit_sci(out, negative, 0, prec, 0, width);
    // value = m * 2^e2 with 2^b <= |value| < 2^(b+1): its decimal exponent is
    // floor(b log10 2) or one more. The prec + 1 digits are |value| /
    // 10^(exp10 - prec) rounded exactly, as printf rounds the binary value.
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int e2 = static_cast<int>((bits >> 52) & 0x7ff) - 1075;
    const int b = e2 + 52;
    int exp10 = (b * 78913) >> 18;  // floor(b log10 2) for |b| < 1650
    unsigned __int128 q = 0;
    bool exact = round_scaled(value, m, e2, exp10 - prec, &q);
    if (exact && q >= pow10_table[prec + 1]) {
        // One digit more than asked: the exponent is one higher, or the
        // rounding carried into a new digit; rounding at the next one gives either.
        ++exp10;
        exact = round_scaled(value, m, e2, exp10 - prec, &q);
    }
    if (exact) return emit_sci(out, negative, static_cast<std::uint64_t>(q), prec, exp10, width);
    // Shortest digits padded with zeros are the rounded value only while the
    // digits asked for are coarser than the double's own precision.
    if (prec > 14) return fallback(out, value, width, prec, 'e');

    char digits[24] = {};
    bool midpoint = false;
    int nd = shortest_rounded(value, prec, digits, &exp10, &midpoint);
    if (midpoint) {
        char* p = out;
        if (negative) *p++ = '-';
        char* r = std::to_chars(p, p + 400, std::fabs(value), std::chars_format::scientific, prec).ptr;
        return pad_to(out, r, width);
    }
    std::uint64_t d = 0;
    for (int i = 0; i < prec + 1; ++i) d = 10 * d + static_cast<std::uint64_t>(i < nd ? digits[i] - '0' : 0);
    return emit_sci(out, negative, d, prec, exp10, width);
}

namespace {

// The buffer of the last echo that ended, for the next one: a load runs
// several passes, and the fuzz targets many thousands a second.
thread_local char* spare_buffer = nullptr;

}  // namespace

Echo::Echo() : on_(console_echo != 0 && data_echo != 0)
{
    buf_ = spare_buffer != nullptr ? spare_buffer : static_cast<char*>(std::malloc(capacity));
    spare_buffer = nullptr;
    cur_ = buf_;
    limit_ = buf_ + capacity;
}

// Starts small: a worker's part may be a few lines, and grows as it writes.
Echo::Echo(in_memory_t) : on_(console_echo != 0 && data_echo != 0), memory_(true)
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
