// The readers on small hand-written files: exact echo, where every value
// lands, and one clear line for every kind of broken file, without a write
// outside the arrays they were given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/data_file.h"
#include "model/model_store.h"
#include "model/qd_reader.h"
#include "tests/model/model_fixtures.h"
#include "tests/support/support.h"

namespace {

using testsupport::capture_stdout;
using testsupport::ScratchDir;
using testsupport::write_file;

// A file opened and positioned after its title and counts lines, as start-up leaves it.
std::unique_ptr<DataFile> open_after_counts(const std::string& name)
{
    // The unique_ptr takes over the pointer that open returns. A null one is handed back at once,
    // before a Scanner is built on it.
    std::unique_ptr<DataFile> f(DataFile::open(name));
    if (!f) return f;
    Scanner s(*f);
    // The title is dropped as a whole line, since it may hold words or numbers that would upset
    // the count reading. The five counts are read just to move past them; the sizes the tests work
    // with come from set_counts. Skipping the white space afterwards also passes the line end, so
    // the reader starts on the materials header itself.
    s.discard_line();
    int c;
    for (int i = 0; i < 5; ++i) s.read_int(&c);
    s.skip_space();
    return f;
}

// The readers get no sizes as arguments, so these globals have to be set before a read and must
// agree with the GuardedStore of the same test. There are two degrees of freedom per node: 6 nodes
// give the dof:12 of the expected echo. The mode count 0 and plane theory 1 match the fixtures'
// counts line as well.
void set_counts(int e, int n, int m)
{
    element_count = e;
    node_count = n;
    material_count = m;
    mode_count = 0;
    plane_theory = 1;
    dof_count = 2 * n;
}

// Arrays of the store's sizes, each between two guard zones that must stay untouched.
template <typename T>
struct Guarded {
    static constexpr std::size_t guard = 64;
    std::vector<T> all;
    std::size_t size;
    // The vector starts out all zero and just the two outer zones are painted, so the middle part
    // stays zero. Tests lean on that when they expect 0.0 for a node that no list names. With n =
    // 0 the two zones touch, and data() points straight at painted bytes, so a write to an empty
    // array shows up too.
    explicit Guarded(std::size_t n) : all(n + 2 * guard), size(n)
    {
        std::memset(all.data(), 0xA5, guard * sizeof(T));
        std::memset(all.data() + guard + n, 0xA5, guard * sizeof(T));
    }
    T* data() { return all.data() + guard; }
    bool guards_intact() const
    {
        // The zones are compared as bytes, because the pattern was laid down by memset and has no
        // handy value as an int or a double. Reading any object through unsigned char is allowed
        // by the language.
        const unsigned char* b = reinterpret_cast<const unsigned char*>(all.data());
        for (std::size_t i = 0; i < guard * sizeof(T); ++i)
            if (b[i] != 0xA5) return false;
        const unsigned char* a = reinterpret_cast<const unsigned char*>(all.data() + guard + size);
        for (std::size_t i = 0; i < guard * sizeof(T); ++i)
            if (a[i] != 0xA5) return false;
        return true;
    }
};

// The sizes follow the store's layout: four corners per element, three properties per material,
// two values per node for coordinates, forces and displacements, and five per node for stress and
// strain, of which the last two are the principal values. The node lists have n + 1 places so that
// a list naming every node still has room for its -1. The prescribed list holds an x and a y
// column side by side, hence twice that.
struct GuardedStore {
    int E, N, M;
    Guarded<int> conn, emat, force_nodes, force_count, prescribed, counts;
    Guarded<double> coords, forces, matl, stress, strain, disp;
    GuardedStore(int e, int n, int m)
        : E(e), N(n), M(m), conn(4 * e), emat(e), force_nodes(n + 1), force_count(1), prescribed(2 * (n + 1)),
          counts(2), coords(2 * n), forces(2 * n), matl(3 * m), stress(5 * n), strain(5 * n), disp(2 * n)
    {
    }
    // The members are filled by position and all four pointers are int*, so the compiler would not
    // notice two of them swapped.
    boundary_set bounds() { return {counts.data(), force_count.data(), prescribed.data(), force_nodes.data()}; }
    int read(DataFile* f)
    {
        return qdreader(bounds(), conn.data(), coords.data(), emat.data(), forces.data(), matl.data(), f, stress.data(),
                        disp.data());
    }
    // This carries on at the position where read left the file, so it has to come after it on the
    // same DataFile. It adds the principal stresses to the stress array that read has already
    // partly filled.
    int read_gr(DataFile* f) { return qdreader_gr(f, strain.data(), stress.data()); }
    bool intact() const
    {
        return conn.guards_intact() && emat.guards_intact() && force_nodes.guards_intact() &&
               force_count.guards_intact() && prescribed.guards_intact() && counts.guards_intact() &&
               coords.guards_intact() && forces.guards_intact() && matl.guards_intact() && stress.guards_intact() &&
               strain.guards_intact() && disp.guards_intact();
    }
};

TEST(Reader, InputFileEchoAndValues)
{
    ScratchDir dir;
    write_file("plate", fixtures::input_file);
    set_counts(2, 6, 2);
    read_nodal_stress_flag = 1;
    GuardedStore s(2, 6, 2);
    auto f = open_after_counts("plate");
    int result = 0;
    std::string out = capture_stdout([&] { result = s.read(f.get()); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, fixtures::input_echo_with_stress);
    EXPECT_TRUE(s.intact());
    // Records given out of order land at their own numbers.
    EXPECT_EQ(std::vector<double>(s.matl.data(), s.matl.data() + 6),
              (std::vector<double>{200000, 0.3, 7.85, 1000.5, 0.25, 2.0}));
    EXPECT_EQ(std::vector<int>(s.conn.data(), s.conn.data() + 8), (std::vector<int>{0, 1, 4, 3, 1, 2, 5, 4}));
    EXPECT_EQ(s.emat.data()[0], 0);
    EXPECT_EQ(s.emat.data()[1], 1);
    // Nodal pairs sit at 2 * node and 2 * node + 1, so node 5 has its x at 10 and its y at 11.
    // Stresses sit at 5 * node, which puts those of node 2 at 10 to 12 below.
    EXPECT_EQ(s.coords.data()[10], 2.0);
    EXPECT_EQ(s.coords.data()[11], 1.0);
    // Lists: x column 0, 3, -1; y column 0, -1; counts 2 and 1.
    const int* p = s.prescribed.data();
    // Entry k of a column is at 2 * k + column, with x as column 0 and y as column 1. The x list
    // 0, 3, -1 is therefore at 0, 2 and 4, the y list 0, -1 at 1 and 3. The counts leave the
    // terminator out.
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2], 3);
    EXPECT_EQ(p[4], -1);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[3], -1);
    EXPECT_EQ(s.counts.data()[0], 2);
    EXPECT_EQ(s.counts.data()[1], 1);
    EXPECT_EQ(*s.force_count.data(), 1);
    EXPECT_EQ(s.force_nodes.data()[0], 5);
    EXPECT_EQ(s.force_nodes.data()[1], -1);
    EXPECT_EQ(s.forces.data()[11], -100.0);
    EXPECT_EQ(s.forces.data()[0], 0.0);
    EXPECT_EQ(s.stress.data()[10], 1.5);
    EXPECT_EQ(s.stress.data()[11], -2.5);
    EXPECT_EQ(s.stress.data()[12], 0.125);
    EXPECT_EQ(f->pos, f->end() - 1);  // right after the terminator, before its line end
}

TEST(Reader, StressFlagClearConsumesOnlyTheHeader)
{
    ScratchDir dir;
    write_file("plate", fixtures::input_file);
    set_counts(2, 6, 2);
    read_nodal_stress_flag = 0;
    GuardedStore s(2, 6, 2);
    auto f = open_after_counts("plate");
    std::string out = capture_stdout([&] { EXPECT_EQ(s.read(f.get()), 1); });
    // The flag is a global that outlives this test, so it is set back for whatever runs next in
    // the same process.
    read_nodal_stress_flag = 1;
    EXPECT_EQ(out, fixtures::input_echo_without_stress);
    EXPECT_EQ(s.stress.data()[10], 0.0);
    // The header line has been consumed but the list has not: the position is at the first stress
    // record, and the rest of the file is still there unread.
    EXPECT_EQ(std::string(f->pos, f->end()), "2 1.5 -2.5 0.125\n-1\n");
}

TEST(Reader, PostFileThenResultSections)
{
    ScratchDir dir;
    write_file("plate.oqd", fixtures::post_file);
    set_counts(2, 6, 2);
    read_nodal_stress_flag = 1;
    GuardedStore s(2, 6, 2);
    auto f = open_after_counts("plate.oqd");
    std::string out = capture_stdout([&] {
        EXPECT_EQ(s.read(f.get()), 1);
        // The second reader finds its first header, the principal stresses, because the first one
        // stopped after the nodal stress list. The order of the two calls is thus part of what is
        // tested.
        EXPECT_EQ(s.read_gr(f.get()), 1);
    });
    EXPECT_EQ(out, fixtures::post_echo + fixtures::post_results_echo);
    EXPECT_TRUE(s.intact());
    const double* st = s.stress.data();
    EXPECT_EQ(st[0], 120.5);
    // Principal stresses share the node's five places with the plain ones: node 0 has 0 to 2 from
    // the first reader and 3 and 4 from the second. Index 27 is 5 * 5 + 2, the third stress of
    // node 5.
    EXPECT_EQ(st[3], 121.0);
    EXPECT_EQ(st[4], -3.75);
    EXPECT_EQ(st[27], 1e-7);
    const double* sn = s.strain.data();
    EXPECT_EQ(sn[10], 6.0e-4);
    EXPECT_EQ(sn[11], -1.8e-4);
    EXPECT_EQ(sn[0], 0.0);  // node 0 is in no strain list
    EXPECT_EQ(s.disp.data()[2], 1.0e-3);
    EXPECT_EQ(s.disp.data()[11], -5.0e-3);
    EXPECT_EQ(s.disp.data()[0], 0.0);
    EXPECT_EQ(s.counts.data()[0], 4);
    EXPECT_EQ(s.counts.data()[1], 4);
}

TEST(Reader, ZeroCountTakesTheLineRightAfterThePreviousHeader)
{
    ScratchDir dir;
    // No materials: the connectivity header is the line after "materials",
    // even when it is blank; so here "connectivity" itself is read as data.
    write_file("a", "t\n0 0 0 0 1\nmaterials\nconnectivity\ncoordinates\nx\n-1\ny\n-1\nf\n-1\ns\n-1\n");
    write_file("b", "t\n0 0 0 0 1\nmaterials\n\nconnectivity\ncoordinates\nx\n-1\ny\n-1\nf\n-1\ns\n-1\n");
    set_counts(0, 0, 0);
    // Even without nodes the lists need one place per column for the terminator, which the n + 1
    // in the store provides.
    GuardedStore s(0, 0, 0);
    auto a = open_after_counts("a");
    std::string out = capture_stdout([&] { EXPECT_EQ(s.read(a.get()), 1); });
    EXPECT_EQ(out,
              "number of elements:0 nodes:0 materials:0 modes:0 dof:0 \n Plane Theory :1 \n \n\n\n\n"
              "node (  -1) has an x prescribed displacement of: \n\n"
              "node (  -1) has an y prescribed displacement of: \n\n"
              "force vector for node: (  -1)\n\nstress for node: (  -1)\n\n\n\n");
    auto b = open_after_counts("b");
    out = capture_stdout([&] { EXPECT_EQ(s.read(b.get()), 0); });
    EXPECT_NE(out.find("b:7: expected a negative number to end the list (the model has no nodes), found \"x\"\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(s.intact());
}

// Broken files: each edit of the input fixture, and the one line it must give.
struct Broken {
    const char* what;
    std::string from, to;  // replace the first `from` by `to`; empty `from`: the whole file is `to`
    std::string message;
};

std::string edited(const Broken& b)
{
    if (b.from.empty()) return b.to;
    std::string s = fixtures::input_file;
    std::size_t at = s.find(b.from);
    if (at == std::string::npos) ADD_FAILURE() << "fixture has no " << b.from;
    return s.replace(at, b.from.size(), b.to);
}

TEST(Reader, BrokenFilesGiveOneLineAndStayInBounds)
{
    const std::string long_header(600, 'c');
    const Broken cases[] = {
        {"ends early", "2 2.0 0.0\n3 0.0 1.0\n4 1.0 1.0\n5 2.0 1.0\n\nx displacements\n0 0.0\n3 0.0\n-1\ny displacements\n0 0.0\n-1\nforces\n5 0.0 -100.0\n-1\nnodal stresses\n2 1.5 -2.5 0.125\n-1\n", "",
         "plate:13: expected a node number of 0 to 5, found the end of the file\n"},
        {"ends inside a record", "5 2.0 1.0\n\nx displacements\n0 0.0\n3 0.0\n-1\ny displacements\n0 0.0\n-1\nforces\n5 0.0 -100.0\n-1\nnodal stresses\n2 1.5 -2.5 0.125\n-1\n", "5 2.0",
         "plate:17: expected a real number, found the end of the file\n"},
        {"ends before a header", "nodal stresses\n2 1.5 -2.5 0.125\n-1\n", "",
         "plate:28: expected the nodal stresses header line, found the end of the file\n"},
        {"word for a number", "2 2.0 0.0", "2 two 0.0", "plate:14: expected a real number, found \"two\"\n"},
        {"real for an integer", "1 1 2 5 4 1", "1 1 2.5 5 4 1", "plate:9: expected a node number of 0 to 5, found 2.5\n"},
        {"binary bytes", "0 0.0 0.0", "0 \x01\x02\xff\"\\ 0.0",
         "plate:12: expected a real number, found \"\\x01\\x02\\xff\\\"\\\\\"\n"},
        {"long word", "2 2.0 0.0", "2 " + std::string(40, 'w') + " 0.0",
         "plate:14: expected a real number, found \"" + std::string(32, 'w') + "\"...\n"},
        {"list without terminator", "3 0.0\n-1\n", "3 0.0\n",
         "plate:22: expected a node number of 0 to 5 or a negative number to end the list, found \"y\"\n"},
        {"force list without terminator", "5 0.0 -100.0\n-1\n", "5 0.0 -100.0\n",
         "plate:28: expected a node number of 0 to 5 or a negative number to end the list, found \"nodal\"\n"},
        {"node out of range in connectivity", "1 1 2 5 4 1", "1 1 2 50 4 1",
         "plate:9: expected a node number of 0 to 5, found 50\n"},
        {"node beyond int", "1 1 2 5 4 1", "1 1 2 99999999999 4 1",
         "plate:9: expected a node number of 0 to 5, found 99999999999\n"},
        {"element out of range", "0 0 1 4 3 0", "7 0 1 4 3 0",
         "plate:10: expected an element number of 0 to 1, found 7\n"},
        {"material out of range", "materials\n1\n", "materials\n2\n",
         "plate:4: expected a material number of 0 to 1, found 2\n"},
        {"element material out of range", "1 1 2 5 4 1", "1 1 2 5 4 -1",
         "plate:9: expected a material number of 0 to 1, found -1\n"},
        {"coordinate node out of range", "4 1.0 1.0", "6 1.0 1.0",
         "plate:16: expected a node number of 0 to 5, found 6\n"},
        {"list node out of range", "3 0.0\n-1", "3 0.0\n6 0.0\n-1",
         "plate:22: expected a node number of 0 to 5 or a negative number to end the list, found 6\n"},
        {"stress node out of range", "2 1.5 -2.5", "9 1.5 -2.5",
         "plate:30: expected a node number of 0 to 5 or a negative number to end the list, found 9\n"},
        {"more entries than nodes", "0 0.0\n3 0.0\n-1\ny", "0 0.0\n1 0.0\n2 0.0\n3 0.0\n4 0.0\n5 0.0\n0 0.0\n-1\ny",
         "plate:26: expected a negative number to end the list after its 6 entries, found 0\n"},
        {"header over 511 characters", "connectivity\n", long_header + "\n",
         "plate:8: expected the connectivity header line of at most 511 characters, found a line of 600 characters\n"},
        {"infinite value", "1.0 1.0\n5", "1.0 1e999\n5", "plate:16: expected a real number, found 1e999\n"},
        {"nothing after the counts", "", "t\n2 6 2 0 1\n",
         "plate:2: expected the materials header line, found the end of the file\n"},
    };
    for (const Broken& b : cases) {
        SCOPED_TRACE(b.what);
        ScratchDir dir;
        write_file("plate", edited(b));
        set_counts(2, 6, 2);
        read_nodal_stress_flag = 1;
        GuardedStore s(2, 6, 2);
        auto f = open_after_counts("plate");
        // A start value of -1 is neither of the results the reader gives, so the check below
        // cannot pass by accident.
        int result = -1;
        std::string out = capture_stdout([&] { result = s.read(f.get()); });
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(s.intact());
        // The echo before the problem stays; the problem is the last line, on a line of its own.
        ASSERT_GE(out.size(), b.message.size()) << out;
        EXPECT_EQ(out.substr(out.size() - b.message.size()), b.message) << out;
        // The echo may break off in the middle of a line, as after "coordinate (2) coordinates ",
        // so the reader has to end that line before it reports the problem.
        EXPECT_EQ(out[out.size() - b.message.size() - 1], '\n') << out;
        // Searching backwards from position 0 can match nowhere but at the start, so this asks
        // whether the echo begins with the counts.
        EXPECT_EQ(out.rfind("number of elements:2", 0), 0u);
        // Lists stay consistent: counts within 0..N and a terminator after them.
        for (int col = 0; col < 2; ++col) {
            int k = s.counts.data()[col];
            ASSERT_GE(k, 0);
            ASSERT_LE(k, 6);
        }
        ASSERT_GE(*s.force_count.data(), 0);
        ASSERT_LE(*s.force_count.data(), 6);
        for (int e = 0; e < 2; ++e) {
            EXPECT_GE(s.emat.data()[e], 0);
            EXPECT_LT(s.emat.data()[e], 2);
        }
        // The results reader does not go on in a file its first reader gave up on.
        std::string more = capture_stdout([&] { EXPECT_EQ(s.read_gr(f.get()), 0); });
        EXPECT_EQ(more, "");
    }
}

TEST(Reader, BrokenResultSections)
{
    const Broken cases[] = {
        {"ends before principal strains", "principal strains\n-1\n", "", "plate.oqd:41: expected the principal strains header line, found the end of the file\n"},
        {"strain list runs into the next header", "2 6.0e-4 -1.8e-4 0.0\n-1\n", "2 6.0e-4 -1.8e-4 0.0\n",
         "plate.oqd:41: expected a node number of 0 to 5 or a negative number to end the list, found \"principal\"\n"},
        {"principal stress node out of range", "0 121.0 -3.75", "6 121.0 -3.75",
         "plate.oqd:36: expected a node number of 0 to 5 or a negative number to end the list, found 6\n"},
    };
    for (const Broken& b : cases) {
        SCOPED_TRACE(b.what);
        ScratchDir dir;
        std::string s = fixtures::post_file;
        s.replace(s.find(b.from), b.from.size(), b.to);
        write_file("plate.oqd", s);
        set_counts(2, 6, 2);
        read_nodal_stress_flag = 1;
        GuardedStore g(2, 6, 2);
        auto f = open_after_counts("plate.oqd");
        int result = -1;
        std::string out = capture_stdout([&] {
            EXPECT_EQ(g.read(f.get()), 1);
            result = g.read_gr(f.get());
        });
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(g.intact());
        ASSERT_GE(out.size(), b.message.size());
        EXPECT_EQ(out.substr(out.size() - b.message.size()), b.message) << out;
    }
}

TEST(Reader, ScanfLikeNumbers)
{
    ScratchDir dir;
    // The forms covered are leading white space, a plus sign, a missing digit before or after the
    // point, a hexadecimal real (0x1p-2 is 0.25) and a value below the normal range of a double.
    // The checks read them strictly in this order, so an ASSERT stops the test at the first
    // failure instead of comparing shifted values.
    write_file("n", "  +12\n\t-7 1.5e3 -.25 +2. 0x1p-2 1e-320 3.0e+00x");
    std::unique_ptr<DataFile> f(DataFile::open("n"));
    Scanner s(*f);
    int i;
    double d;
    ASSERT_EQ(s.read_int(&i), Scan::ok);
    EXPECT_EQ(i, 12);
    ASSERT_EQ(s.read_int(&i), Scan::ok);
    EXPECT_EQ(i, -7);
    ASSERT_EQ(s.read_real(&d), Scan::ok);
    EXPECT_EQ(d, 1500.0);
    ASSERT_EQ(s.read_real(&d), Scan::ok);
    EXPECT_EQ(d, -0.25);
    ASSERT_EQ(s.read_real(&d), Scan::ok);
    EXPECT_EQ(d, 2.0);
    ASSERT_EQ(s.read_real(&d), Scan::ok);
    EXPECT_EQ(d, 0.25);
    ASSERT_EQ(s.read_real(&d), Scan::ok);
    EXPECT_EQ(d, 1e-320);
    const char* at = s.next_token();
    // A number with a letter stuck to it is refused as a whole, not read as 3.0 with the x left
    // over. The position stays at the start of the word, so that a message can still quote it.
    EXPECT_EQ(s.read_real(&d), Scan::not_a_number);
    EXPECT_EQ(s.describe(at), "\"3.0e+00x\"");
    EXPECT_EQ(s.here(), at);
}


// Every real a data file may hold, read as the C library reads it, to the
// last bit: values of random bits and of random size in the ways a solver
// writes them (exponent and fixed notation, 1 to 20 digits), halfway cases
// between two doubles, and forms near the limits of the quick reading.
TEST(Reader, RealsAsTheLibraryReadsThem)
{
    std::vector<std::string> words = {"0", "-0", "-0.000", "0e99", "1.", "-.5", "9007199254740992", "9007199254740993",
                                      "9007199254740993.0", "9007199254740995.0", "9007199254740993e-1",
                                      "123456789012345678.9", "1234567890123456789.0", "12345678901234567890.0",
                                      "0.1", "0.30000000000000004", "1e22", "1e23", "1e-22", "1.5e-23",
                                      "99999999999999999999e-22", "4.9e-324", "1.7976931348623157e308", "1e0001",
                                      "1.000000000000000000001", "7.0e-10", "123.456E+2", "5e-1", "2.5000000000000000"};
    // A fixed start value makes every run test the same sequence. It must not be 0, since shifts
    // and exclusive-ors would then give 0 for ever.
    std::uint64_t state = 12345;
    auto next = [&] {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return state;
    };
    char buf[128];
    for (int i = 0; i < 40000; ++i) {
        double v;
        if (i % 2 == 0) {
            // Random bits spread the values over the whole exponent range, very small ones
            // included. Patterns that are infinite or not a number are skipped. The other half of
            // the rounds scales a fraction between -0.5 and 0.5 by a power of ten from -20 to 19,
            // which gives sizes more like those in real files.
            const std::uint64_t bits = next();
            std::memcpy(&v, &bits, sizeof v);
            if (!std::isfinite(v)) continue;
        } else {
            v = (static_cast<double>(next() >> 11) / 9007199254740992.0 - 0.5) *
                std::pow(10.0, static_cast<int>(next() % 40) - 20);
        }
        const int digits = static_cast<int>(next() % 20);
        std::snprintf(buf, sizeof buf, "%.*e", digits, v);
        words.push_back(buf);
        // Seventeen significant digits are enough to tell any two doubles apart, so this spelling
        // must read back as exactly v.
        std::snprintf(buf, sizeof buf, "%.17g", v);
        words.push_back(buf);
        // Fixed notation is kept to values under a million, because one near 1e308 would need over
        // 300 digits and would not fit in buf.
        if (std::fabs(v) < 1e6) {
            std::snprintf(buf, sizeof buf, "%.*f", digits, v);
            words.push_back(buf);
        }
        // Halfway between this value and the next double up: a tie the reading must round to even.
        const double up = std::nextafter(v, INFINITY);
        if (std::isfinite(up) && std::fabs(v) > 1e-15 && std::fabs(v) < 1e15) {
            std::snprintf(buf, sizeof buf, "%.25e", v / 2 + up / 2);
            words.push_back(buf);
        }
    }
    ScratchDir dir;
    std::string text;
    // The separator changes between blank and line end with the length of the text so far, so
    // words are met both inside and at the ends of lines. Their order in the file is that of the
    // vector, which the loop below needs to pair each reading with its word.
    for (const std::string& w : words) text += w + (text.size() % 7 == 0 ? "\n" : " ");
    write_file("reals", text);
    std::unique_ptr<DataFile> f(DataFile::open("reals"));
    Scanner s(*f);
    for (const std::string& w : words) {
        double got = 0.0;
        ASSERT_EQ(s.read_real(&got), Scan::ok) << w;
        const double want = std::strtod(w.c_str(), nullptr);
        // Comparing the bytes also tells -0 from 0, which == would treat as equal, and so checks
        // the sign of words such as "-0.000".
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << w << ": " << got << " instead of " << want;
    }
}

}  // namespace
