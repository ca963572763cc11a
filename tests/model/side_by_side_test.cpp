// Long sections read side by side must give exactly what one reader gives:
// the same console bytes, the same store, the same messages, whether the
// blocks are read on threads or one after the other, and whatever a file
// does that the blocks cannot follow (problems, records across lines, lists
// that end early or run long, a file cut short).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/cores.h"
#include "model/load_steps.h"
#include "model/model_store.h"
#include "tests/support/support.h"

namespace {

using testsupport::run_with_console;
using testsupport::ScratchDir;
using testsupport::write_file;

constexpr int kNx = 30, kNy = 20;  // 600 elements, 651 nodes: every long section has over 256 lines
// Nodes stand at the corners of the elements, one more than the elements each way: 31 * 21 = 651.
constexpr int kNodes = (kNx + 1) * (kNy + 1);

// A plate with every section, its values varied enough that each echo line differs.
std::string plate_file(bool post)
{
    std::string s = post ? "post of a side-by-side plate\n" : "side-by-side plate\n";
    s += std::to_string(kNx * kNy) + " " + std::to_string(kNodes) + " 2 0 1\n";
    s += "materials\n0 200000 0.3 7.85\n1 70000 0.33 2.7\n";
    s += "connectivity\n";
    for (int j = 0; j < kNy; ++j)
        for (int i = 0; i < kNx; ++i) {
            // Nodes are numbered row by row, so the row above starts kNx + 1 later. Element 31 (i
            // = 1, j = 1) has n = 32 and the corners 32, 33, 64, 63.
            const int n = j * (kNx + 1) + i;
            s += std::to_string(j * kNx + i) + " " + std::to_string(n) + " " + std::to_string(n + 1) + " " +
                 std::to_string(n + kNx + 2) + " " + std::to_string(n + kNx + 1) + " " + std::to_string(i % 2) + "\n";
        }
    s += "coordinates\n";
    // The n * 1e-4 term keeps nodes 97 apart from sharing a value: for k = 0, node 0 gives
    // 0.000000 and node 97 gives 0.009700. Lists pass k from 2 up, so their columns differ from
    // the coordinates, which use 0 and 1.
    auto value = [](int n, int k) { return std::to_string((n % 97) * 0.0173 - k * 0.31 + n * 1e-4); };
    for (int n = 0; n < kNodes; ++n) s += std::to_string(n) + " " + value(n, 0) + " " + value(n, 1) + "\n";
    auto list = [&](const char* header, int components) {
        s += header;
        for (int n = 0; n < kNodes; ++n) {
            s += std::to_string(n);
            for (int c = 0; c < components; ++c) {
                s += ' ';
                s += value(n, c + 2);
                // The exponent is glued on as text: the first value of node 0 is written
                // -0.620000e-3.
                s += "e-3";
            }
            s += "\n";
        }
        s += "-1\n";
    };
    if (post) {
        list("x displacements\n", 1);
        list("y displacements\n", 1);
    } else {
        // Here only a few nodes are listed, while the post file lists each node; the edits of
        // displacement lists below therefore work on the post text.
        s += "x displacements\n0 0.0\n31 0.0\n-1\ny displacements\n0 0.0\n-1\n";
    }
    s += "forces\n" + std::to_string(kNodes - 1) + " 0 -100\n-1\n";
    if (post) {
        list("nodal stresses\n", 3);
        list("principal stresses\n", 2);
        list("nodal strains\n", 3);
        list("principal strains\n", 2);
    } else {
        s += "nodal stresses\n-1\n";
    }
    return s;
}

// Replaces the first occurrence of `from` (which must be there).
std::string replaced(std::string s, const std::string& from, const std::string& to)
{
    const std::size_t at = s.find(from);
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. A
    // missing text fails the test and s comes back unedited.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// Holds copies of the global arrays, so that a result outlives the next load and two loads can be
// compared.
struct Outcome {
    std::string console;
    std::vector<double> doubles, results, materials;
    std::vector<int> ints, prescribed;
    int problems = 0;
};

// How the long sections are read.
struct Mode {
    const char* name;
    int workers;
    bool threads;
    std::size_t block;
};
const Mode kSerial{"serial", 1, false, 1 << 20};
// The small odd sizes put block edges at many different places in the rows: a connectivity row
// such as "301 311 312 343 342 1" takes 22 bytes with its newline.
const Mode kModes[] = {
    {"blocks one after the other", 3, false, 97},
    {"blocks on threads", 4, true, 61},
    {"large blocks on threads", 2, true, 4096},
};

// Sets the global reader settings, loads the two files from a scratch folder, copies the store and
// puts the settings back. Loads must run one at a time, as settings and store are shared.
Outcome load_with(const Mode& mode, const std::string& input, const std::string& post)
{
    section_workers = mode.workers;
    section_threads = mode.threads;
    section_block_bytes = mode.block;
    // The plate's sections are tens of kilobytes at most, far below the 1 << 20 that is put back
    // at the end.
    section_min_bytes = 1;
    ScratchDir dir;
    write_file("plate", input);
    write_file("plate.oqd", post);
    // The counter is not reset here, so the problems of this load are the difference.
    const int before = reader_problem_count;
    Outcome o;
    o.console = run_with_console("plate\n", [] { load_model_files(false); });
    o.problems = reader_problem_count - before;
    // The lengths depend on counts known only after the load. The 10 results a node match the four
    // stress and strain lists, 3 + 2 + 3 + 2 values.
    o.doubles.assign(nodal_double_block, nodal_double_block + store_doubles_needed());
    o.ints.assign(model_int_block, model_int_block + store_ints_needed());
    o.results.assign(nodal_result_block, nodal_result_block + 10 * static_cast<std::size_t>(node_count));
    o.materials.assign(material_props, material_props + 3 * static_cast<std::size_t>(material_count));
    o.prescribed.assign(prescribed_block, prescribed_block + 2 * (static_cast<std::size_t>(node_count) + 2));
    // Put back so that later tests in the same process do not inherit this mode.
    section_workers = 0;
    section_threads = true;
    section_block_bytes = 1 << 20;
    section_min_bytes = 1 << 20;
    return o;
}

void expect_same(const Outcome& a, const Outcome& b, const std::string& what)
{
    EXPECT_EQ(a.console, b.console) << what;
    EXPECT_EQ(a.problems, b.problems) << what;
    EXPECT_EQ(a.doubles, b.doubles) << what;
    EXPECT_EQ(a.ints, b.ints) << what;
    EXPECT_EQ(a.results, b.results) << what;
    EXPECT_EQ(a.materials, b.materials) << what;
    EXPECT_EQ(a.prescribed, b.prescribed) << what;
}

struct Variant {
    const char* name;
    std::function<std::string(std::string)> input, post;
    int problems;  // problem lines the serial reader prints
};

std::string same(std::string s) { return s; }

TEST(SideBySide, EveryFileGivesTheSerialEchoStoreAndMessages)
{
    const std::string input = plate_file(false), post = plate_file(true);
    const std::vector<Variant> variants = {
        {"a whole model", same, same, 0},
        {"a word in the middle of the connectivity", same,
         [](std::string s) { return replaced(s, "\n301 ", "\n301 x"); }, 1},
        {"an element number out of range", same, [](std::string s) { return replaced(s, "\n412 ", "\n-412 "); }, 1},
        {"a word in the middle of the strains", same,
         [](std::string s) {
             // Rows numbered 333 also stand in earlier sections, so the search starts at the
             // strains; replacing in the whole text would hit the connectivity.
             const std::size_t at = s.find("nodal strains");
             return s.substr(0, at) + replaced(s.substr(at), "\n333 ", "\n333 1.0 zz ");
         },
         1},
        {"a record across two lines and two records on one line", same,
         [](std::string s) {
             // Both edits hit the connectivity, the first section with these numbers: record 250
             // breaks after its number, and record 400 joins the line of 399.
             s = replaced(s, "\n250 ", "\n250\n ");
             return replaced(s, "\n400 ", " 400 ");
         },
         0},
        // Whole numbers, each entry on two lines: a block that begins on a
        // value line reads well, one entry off, and must not be taken.
        {"a displacement list of whole numbers, entries across two lines", same,
         [](std::string s) {
             const std::size_t from = s.find("x displacements"), to = s.find("y displacements");
             std::string list = "x displacements\n";
             for (int n = 0; n < kNodes; ++n) list += std::to_string(n) + (n >= 250 && n < 350 ? "\n" : " ") + std::to_string(n % 7) + "\n";
             return s.substr(0, from) + list + "-1\n" + s.substr(to);
         },
         0},
        {"an x displacement list that ends early", same,
         [](std::string s) {
             // Keeps entries 0 to 399 and closes the list there, leaving the last 251 nodes
             // without an x displacement.
             const std::size_t from = s.find("\n400 ", s.find("x displacements")),
                               to = s.find("y displacements");
             return s.substr(0, from) + "\n-1\n" + s.substr(to);
         },
         0},
        {"a list longer than the nodes", same,
         [](std::string s) {
             // Two extra entries go in before the closing -1, making 653 for 651 nodes; both
             // repeat valid node numbers.
             const std::size_t at = s.find("-1\ny displacements");
             return s.substr(0, at) + "7 1.0\n8 2.0\n" + s.substr(at);
         },
         1},
        {"a post file cut in the principal strains", same,
         [](std::string s) { return s.substr(0, s.find("\n500 ", s.find("principal strains")) + 3); }, 1},
        {"an input file with a coordinate record missing",
         [](std::string s) {
             const std::size_t at = s.find("\n200 ", s.find("coordinates"));
             // The cut runs from the newline before row 200 up to the one after it, so no blank
             // line is left and 650 rows remain.
             return s.substr(0, at) + s.substr(s.find('\n', at + 1));
         },
         same, 1},
    };
    for (const Variant& v : variants) {
        const std::string in = v.input(input), po = v.post(post);
        // The serial result is the reference. Its problem count is checked against the table
        // first, since modes that agree could still all be wrong.
        const Outcome serial = load_with(kSerial, in, po);
        EXPECT_EQ(serial.problems, v.problems) << v.name;
        for (const Mode& m : kModes) expect_same(load_with(m, in, po), serial, std::string(v.name) + ", " + m.name);
    }
}

// Large new arrays get their memory in parts before they are filled: the
// bytes already there stay as they are, and the room reserved is there.
TEST(SideBySide, MemoryGivenInPartsKeepsItsBytes)
{
    std::vector<int> values(3'000'001);
    // The multiplier is odd, so the low 32 bits differ for each k and a moved or zeroed stretch
    // shows up in the comparison.
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = static_cast<int>(k * 2654435761u);
    const std::vector<int> before = values;
    // This size is in bytes, while reserve_in_parts below takes a count of elements.
    populate_in_parts(values.data(), values.size() * sizeof(int));
    EXPECT_TRUE(values == before);
    reserve_in_parts(values, 8'000'000);
    EXPECT_GE(values.capacity(), 8'000'000u);
    EXPECT_TRUE(values == before);
    // The growth fits the reserved room, so nothing moves: index 3'000'000 is still the last old
    // value and the sevens start right after it.
    values.resize(8'000'000, 7);
    EXPECT_EQ(values[3'000'000], before.back());
    EXPECT_EQ(values[3'000'001], 7);
    EXPECT_EQ(values.back(), 7);
}

}  // namespace
