// The numbers of the viewer's files: a double is written as std::to_chars
// writes it (the shortest text that reads back as the same double), "0" for
// both zeros, whatever the digits come from.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/qd_writer.h"

namespace {

std::string written(double v)
{
    FileWriter f;
    f.real(v);
    return std::string(f.held());
}

double from_bits(std::uint64_t bits)
{
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The nearest double to the decimal text.
double parsed(const std::string& text)
{
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// Writes every value and its negative into one memory writer, as rows of a
// file are written, and compares each text with std::to_chars'; returns the
// first few that differ.
std::vector<std::string> differences(const std::vector<double>& values)
{
    std::vector<std::string> wrong;
    FileWriter f;
    char expected[64];
    for (double value : values) {
        for (double v : {value, -value}) {
            f.clear();
            f.real(v);
            const double plain = v == 0.0 ? 0.0 : v;
            const char* end = std::to_chars(expected, expected + sizeof expected, plain).ptr;
            const std::string_view want(expected, static_cast<std::size_t>(end - expected));
            if (f.held() != want && wrong.size() < 10)
                wrong.push_back(std::string(want) + " written as " + std::string(f.held()));
        }
    }
    return wrong;
}

// Each value with its neighbours `around` steps of one unit in the last place away.
void add_with_neighbours(std::vector<double>& values, double v, int around)
{
    values.push_back(v);
    double up = v, down = v;
    for (int k = 0; k < around; ++k) {
        up = std::nextafter(up, std::numeric_limits<double>::infinity());
        down = std::nextafter(down, 0.0);
        values.push_back(up);
        values.push_back(down);
    }
}

// "" when the texts are the same, else the first line where they part.
std::string first_difference(std::string_view got, std::string_view want)
{
    if (got == want) return {};
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    const std::size_t line = want.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = line == std::string_view::npos ? 0 : line + 1;
    return "wrote \"" + std::string(got.substr(from, want.find('\n', from) - from)) + "\" for \"" +
           std::string(want.substr(from, want.find('\n', from) - from)) + "\"";
}

}  // namespace

// The forms a user reads in the files: fixed or scientific, whichever is
// shorter, fixed on a tie, two exponent digits at least, exact integers.
TEST(QdWriter, RealsAreWrittenInTheShorterOfFixedAndScientific)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.5, "1.5"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {0.3, "0.3"},
        {7.85, "7.85"},
        {1.0 / 3.0, "0.3333333333333333"},
        {2e5, "2e+05"},
        {1e5, "1e+05"},
        {100000, "1e+05"},
        {10000, "10000"},
        {1500000, "1500000"},
        {123456, "123456"},
        {0.001, "0.001"},
        {1e-4, "1e-04"},
        {0.00015, "0.00015"},
        {2.5e-7, "2.5e-07"},
        {-3.25e-12, "-3.25e-12"},
        {1e100, "1e+100"},
        {1e-100, "1e-100"},
        {1e22, "1e+22"},
        {123456789012345680000.0, "123456789012345683968"},
        {9007199254740993.0 * 2, "18014398509481984"},
        {9007199254740991.0, "9007199254740991"},
        {5e-324, "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-1.7976931348623157e308, "-1.7976931348623157e+308"},
        {inf, "inf"},
        {-inf, "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(written(c.value), c.text) << c.text;
}

// Millions of doubles of every kind give std::to_chars' bytes exactly.
TEST(QdWriter, RealsAreTheBytesOfStdToChars)
{
    std::mt19937_64 random(20261225);
    std::vector<double> values;

    // Random bit patterns: every exponent, mostly seventeen digits.
    for (int k = 0; k < 3000000; ++k) {
        const double v = from_bits(random());
        if (std::isfinite(v)) values.push_back(v);
    }
    EXPECT_EQ(differences(values), std::vector<std::string>{});
    values.clear();

    // Numbers of few decimal digits, as engineers type them: 1.5, 0.1, 1e5, 100000, 7.85, 2.5e-07.
    for (int digits = 1; digits <= 9999; ++digits)
        for (int exponent = -30; exponent <= 30; ++exponent)
            values.push_back(parsed(std::to_string(digits) + "e" + std::to_string(exponent)));
    // And integers of up to seventeen digits with zeros after them, around 2^53 and beyond.
    for (int k = 0; k < 300000; ++k) {
        const std::uint64_t digits = random() % 100000000000000000ull;
        values.push_back(parsed(std::to_string(digits) + "e" + std::to_string(static_cast<int>(random() % 8))));
    }
    EXPECT_EQ(differences(values), std::vector<std::string>{});
    values.clear();

    // Powers of ten and of two around every exponent, with their neighbours.
    for (int p = -324; p <= 308; ++p) add_with_neighbours(values, parsed("1e" + std::to_string(p)), 4);
    for (int p = -1074; p <= 1023; ++p) add_with_neighbours(values, std::ldexp(1.0, p), 4);
    // Subnormals, the smallest normal and the largest double.
    for (std::uint64_t bits = 1; bits < 2000; ++bits) values.push_back(from_bits(bits));
    for (int k = 0; k < 300000; ++k) values.push_back(from_bits(random() & ((std::uint64_t{1} << 52) - 1)));
    add_with_neighbours(values, std::numeric_limits<double>::min(), 1000);
    add_with_neighbours(values, std::numeric_limits<double>::max(), 1000);
    EXPECT_EQ(differences(values), std::vector<std::string>{});
    values.clear();

    // Values as results come: sums and products of a few digits, floats widened to doubles.
    std::uniform_real_distribution<double> uniform(-1e3, 1e3);
    for (int k = 0; k < 1000000; ++k) {
        const double v = uniform(random);
        values.push_back(v);
        values.push_back(static_cast<double>(static_cast<float>(v)));
        values.push_back(0.1 * static_cast<double>(k) + 0.2);
    }
    EXPECT_EQ(differences(values), std::vector<std::string>{});
}

// Row numbers are counted up as text: every row of every section has its
// number, across each new digit and from whatever row a chunk starts at.
TEST(QdWriter, RowNumbersCountUpAcrossEveryNewDigit)
{
    const std::size_t rows = 1000012;
    const std::vector<double> values(5 * rows, 0.25);
    const std::vector<double> coords(2 * rows, -1.5);
    const std::vector<int> connectivity(4 * rows, 7);
    const std::vector<int> material(rows, 1);
    for (const std::size_t begin : {std::size_t{0}, std::size_t{7}, std::size_t{95}, std::size_t{999990}}) {
        SCOPED_TRACE(begin);
        std::string results, coordinates, elements;
        for (std::size_t r = begin; r < rows; ++r) {
            results += std::to_string(r) + " 0.25 0.25 0.25\n";
            coordinates += std::to_string(r) + " -1.5 -1.5\n";
            elements += std::to_string(r) + " 7 7 7 7 1\n";
        }
        FileWriter f;
        node_result_rows(f, values.data(), 5, 1, 3, begin, rows);
        EXPECT_EQ(first_difference(f.held(), results), "");
        f.clear();
        coordinate_rows(f, coords, begin, rows);
        EXPECT_EQ(first_difference(f.held(), coordinates), "");
        f.clear();
        connectivity_rows(f, connectivity, material, begin, rows);
        EXPECT_EQ(first_difference(f.held(), elements), "");
    }
}
