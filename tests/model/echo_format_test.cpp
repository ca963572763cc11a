// The echo formatter must give printf's bytes for every value.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "model/echo_format.h"
#include "tests/support/support.h"

namespace {

// Holds a number formatter to the exact bytes of snprintf. For reals, one value and one RealFormat
// go through both with_printf and with_ours and the two strings must be equal, first for
// hand-picked hard values, then for random ones; integers are compared the same way in place. The
// last test instead captures standard output, to check that text from Echo and from direct printf
// calls comes out in call order.
struct RealFormat {
    char conv;  // 'f' or 'e'
    int width, prec;
};

// The formats of the echo, and a few more widths and precisions around them.
const RealFormat kFormats[] = {{'f', 9, 4}, {'f', 16, 4}, {'e', 14, 6}, {'e', 12, 5},
                               {'f', 0, 2}, {'f', 5, 0}, {'e', 0, 0},  {'e', 20, 12},
                               {'e', 22, 15}};

// Works in two passes: {'f', 9, 4} first becomes the format string "%9.4f", which then prints v.
// The longest result is -DBL_MAX in fixed form, with 309 digits before the point, so 512 bytes
// hold it.
std::string with_printf(double v, RealFormat f)
{
    char fmt[16], out[512];
    std::snprintf(fmt, sizeof fmt, "%%%d.%d%c", f.width, f.prec, f.conv);
    std::snprintf(out, sizeof out, fmt, v);
    return out;
}

std::string with_ours(double v, RealFormat f)
{
    char out[512];
    char* e = f.conv == 'f' ? format_fixed(out, v, f.width, f.prec) : format_sci(out, v, f.width, f.prec);
    // The formatter returns the position after its last character, so the string is taken from
    // that range and needs no terminating zero.
    return std::string(out, e);
}

std::vector<double> interesting_values()
{
    std::vector<double> v = {0.0, -0.0, 1.0, -1.0, 0.5, 0.125, 0.375, 2.5, -2.5, 1e-5, -1e-5, 0.00005, 0.00015,
                             0.00025, 1.00005, 9.99995, 9.999949999, 99999.99995, 0.999995, 9.999995, 9.9999995,
                             1.234565, 1.2345650, 2.675, 1e15, 1e16, 1e17, 9.2e18, 9.3e18, 1e22, 1e300, DBL_MAX,
                             -DBL_MAX, DBL_MIN, -DBL_MIN, DBL_MIN / 3, 5e-324, -5e-324, DBL_EPSILON, 1e-300,
                             123456789.123456789, 4503599627370495.5, 4503599627370497.0, 0.1, 0.2, 0.3,
                             1.0 / 3.0, 2.0 / 3.0, 200000.0, 7.85, 0.3, -1000.0, 1e100, 1e-100, HUGE_VAL,
                             -HUGE_VAL, NAN};
    // Exact ties of the fixed formats: multiples of 1/2^k with a 5 in the last-but-one place.
    for (int i = 0; i < 200; ++i) {
        // Half a unit of the fourth decimal, such as 0.00005 for i = 0. Most of these have no
        // exact binary form and lie slightly to one side of the tie, so rounding must look at the
        // digits far behind.
        v.push_back((i + 0.5) / 10000.0);
        v.push_back(i * 0.00005);
        // Exact in binary: i = 32 gives 1.015625, precisely midway between the two neighbours that
        // five decimals allow.
        v.push_back(i / 32.0 + 1.0 / 64.0);
        v.push_back(-(i / 1024.0));
        // Exact ties of the exponent formats: an odd last digit after the
        // kept ones, in whole numbers and in binary fractions (79 / 64 =
        // 1.234375), and carries into a new leading digit.
        v.push_back(1234565.0 + 10.0 * i);
        // The step of 20 keeps the last retained digit odd (7, 9, 1, ...), while the step of 10
        // above alternates odd and even, so both sides of round-half-to-even are met.
        v.push_back(-(12345675.0 + 20.0 * i));
        v.push_back((2 * i + 1) / 64.0 + 1.0);
        v.push_back(std::ldexp((2 * i + 1) / 128.0 + 2.0, i - 100));
        // With i = 0 and five decimals, 9.999995e+06 has to carry through every nine and raise the
        // exponent, giving 1.00000e+07.
        v.push_back(9999995.0 + i * 1e7);
        v.push_back(std::nextafter(9.999995 * std::pow(10.0, i % 40 - 20), 0.0));
    }
    return v;
}

TEST(EchoFormat, RealsMatchPrintfOnChosenValues)
{
    for (double v : interesting_values())
        for (RealFormat f : kFormats) ASSERT_EQ(with_ours(v, f), with_printf(v, f)) << "%" << f.width << "." << f.prec << f.conv;
}

TEST(EchoFormat, RealsMatchPrintfOnRandomBitsAndMagnitudes)
{
    // A fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> mag(-30.0, 30.0);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 150000; ++i) {
        double v;
        switch (i % 4) {
        case 0: {  // any bit pattern: every exponent, subnormals, infinities and NaNs
            std::uint64_t bits = rng();
            std::memcpy(&v, &bits, sizeof v);
            break;
        }
        case 1: v = unit(rng) * std::pow(10.0, mag(rng)); break;
        case 2: v = std::round(unit(rng) * 1e7) / 1e4 + unit(rng) * 1e-12; break;  // near the last fixed digit
        default: v = std::round(unit(rng) * 1e9) * std::pow(10.0, std::round(mag(rng))) / 1e6; break;
        }
        // Drops the random payload of a NaN and keeps its sign, which printf may show.
        if (std::isnan(v)) v = std::copysign(NAN, v);
        for (RealFormat f : kFormats) ASSERT_EQ(with_ours(v, f), with_printf(v, f)) << "%" << f.width << "." << f.prec << f.conv;
    }
}

TEST(EchoFormat, IntegersMatchPrintf)
{
    std::vector<int> values = {0, 1, -1, 9, 10, 99, 100, 999, 1000, 9999, 10000, -99, -100, -999, -1000,
                               123456789, INT32_MAX, INT32_MIN, INT32_MIN + 1};
    std::mt19937 rng(7);
    // Shifting by 0 to 30 bits spreads the values over all lengths; unshifted ones would nearly
    // all have nine or ten digits.
    for (int i = 0; i < 20000; ++i) values.push_back(static_cast<int>(rng()) >> (rng() % 31));
    for (int v : values)
        for (int width : {0, 3, 4, 12}) {
            char expect[64], got[64];
            std::snprintf(expect, sizeof expect, "%*d", width, v);
            char* e = format_int(got, v, width);
            ASSERT_EQ(std::string(got, e), expect) << width;
        }
}

TEST(EchoFormat, EchoKeepsOrderWithPrintf)
{
    std::string out = testsupport::capture_stdout([] {
        std::printf("before ");
        {
            // The inner scope matters: "tail" is never flushed explicitly, yet must be out before
            // " after" is printed.
            Echo echo;
            echo.lit("label (");
            echo.integer(-7, 4);
            echo.lit(")");
            echo.fixed(2.5, 9, 4);
            echo.sci(-1234.5, 14, 6);
            // Needed before the direct printf, or "|middle|" could overtake text that echo still
            // holds.
            echo.flush();
            std::printf("|middle|");
            echo.end_line();
            // The expected text has a single newline here in spite of the two calls.
            echo.end_line();
            echo.text("tail");
        }
        std::printf(" after\n");
    });
    EXPECT_EQ(out, "before label (  -7)   2.5000 -1.234500e+03|middle|\ntail after\n");
}

}  // namespace
