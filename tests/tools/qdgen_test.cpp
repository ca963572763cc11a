// The model generator: file texts, mesh numbering, the closed-form
// solution's own consistency, modal files and the command line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/small_fs.h"
#include "tests/support/support.h"
#include "model/qd_writer.h"
#include "tools/qdgen.h"

namespace {

using testsupport::read_file;
using testsupport::ScratchDir;

// Two elements side by side on six nodes; the rest is PlateSpec's defaults. The literal texts
// below depend on those defaults (length 10, height 5, load 1000), so changing one changes the
// expected files.
PlateSpec tiny()
{
    PlateSpec spec;
    spec.nx = 2;
    spec.ny = 1;
    return spec;
}

// Nodes are numbered along x first, then row by row, so the clamped left edge is nodes 0 and 3 and
// the loaded right edge nodes 2 and 5. With one element over the height, each loaded node takes
// half of the 1000. The two clamped nodes have opposite x displacements because the prescribed
// values follow the bending solution and are not plain zeros. The comparison is byte for byte, so
// even a reordered sum in the generator can show up in the last digits.
TEST(Qdgen, InputFileOfATinyPlateHasEverySectionInOrder)
{
    ScratchDir dir;
    ASSERT_TRUE(write_plate_model(tiny(), "tiny"));
    EXPECT_EQ(read_file("tiny"),
              "cantilever plate 2 x 1 elements, 10 x 5, end load 1000\n"
              "2 6 1 0 1\n"
              "materials: number, Emod, nu, density\n"
              "0 2e+05 0.3 7.85\n"
              "connectivity: element, four nodes counter-clockwise, material\n"
              "0 0 1 4 3 0\n"
              "1 1 2 5 4 0\n"
              "coordinates: node, x, y\n"
              "0 0 0\n"
              "1 5 0\n"
              "2 10 0\n"
              "3 0 5\n"
              "4 5 5\n"
              "5 10 5\n"
              "prescribed x displacements: node, value (ends with -1)\n"
              "0 0.006874999999999999\n"
              "3 -0.006874999999999999\n"
              "-1\n"
              "prescribed y displacements: node, value (ends with -1)\n"
              "0 -0.0045000000000000005\n"
              "3 -0.0045000000000000005\n"
              "-1\n"
              "forces: node, force x, force y (ends with -1)\n"
              "2 0 -500\n"
              "5 0 -500\n"
              "-1\n"
              "nodal stresses: node, xx, yy, xy (ends with -1)\n"
              "-1\n");
}

// Splits a post file into its lines.
std::vector<std::string> lines_of(const std::string& text)
{
    // getline drops the line ends, and a final line end adds no empty entry, so lines.back() is
    // the last line with text.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The fixed line numbers follow from the section sizes: the deformed coordinates have a heading at
// 7 and nodes at 8 to 13 with no terminator, so x displacements start at 14 and end with -1 at 21.
// Inserting a section or a terminator shifts each later index.
TEST(Qdgen, PostFileHoldsDeformedShapeAndEveryResultList)
{
    ScratchDir dir;
    ASSERT_TRUE(write_plate_model(tiny(), "tiny"));
    const auto lines = lines_of(read_file("tiny.oqd"));
    // title, counts, 2 sections of 1 + 2 records, then 7 node lists of 6 nodes + terminator
    // and the forces list of 2 entries.
    ASSERT_EQ(lines.size(), 2u + (1 + 1) + (1 + 2) + (1 + 6) + 2 * (1 + 6 + 1) + (1 + 2 + 1) + 4 * (1 + 6 + 1));
    EXPECT_EQ(lines[1], "2 6 1 0 1");
    EXPECT_EQ(lines[7], "deformed coordinates: node, x, y");
    EXPECT_EQ(lines[8], "0 0.006874999999999999 -0.0045000000000000005");
    // Node 5 starts at (10, 5). It moves by 0.053125 in x and by -P L^3 / (3 E I) = -0.16 in y,
    // which gives 10.053125 and 4.84.
    EXPECT_EQ(lines[13], "5 10.053125 4.84");
    EXPECT_EQ(lines[14], "x displacements: node, value (ends with -1)");
    EXPECT_EQ(lines[20], "5 0.053125");
    EXPECT_EQ(lines[21], "-1");
    EXPECT_EQ(lines[29], "-1");
    EXPECT_EQ(lines[30], "forces: node, force x, force y (ends with -1)");
    // Node 0 is the lower clamped corner. With half height c = 2.5 and I = 2/3 c^3 = 10.4167, the
    // bending stress is 1000 * 10 * 2.5 / I = 2400, here in compression.
    EXPECT_EQ(lines[35], "0 -2400 0 0");
    EXPECT_EQ(lines[42], "principal stresses: node, I, II (ends with -1)");
    // Only xx is non-zero at this node, so the principal stresses are 0 and -2400, the larger
    // first.
    EXPECT_EQ(lines[43], "0 0 -2400");
    EXPECT_EQ(lines[50], "nodal strains: node, xx, yy, xy (ends with -1)");
    // xx is -2400 / 2e5 = -0.012, and yy is -0.3 times that.
    EXPECT_EQ(lines[51], "0 -0.012 0.0036 0");
    EXPECT_EQ(lines[58], "principal strains: node, I, II (ends with -1)");
    EXPECT_EQ(lines[59], "0 0.003599999999999999 -0.012");
    EXPECT_EQ(lines.back(), "-1");
}

// Six by three elements make 7 x 4 = 28 nodes. The shifted origin makes sure that coordinates
// start at x0 and y0, not at zero.
TEST(Qdgen, ElementsAreCounterClockwiseAndMaterialsComeInBandsAlongX)
{
    PlateSpec spec;
    spec.nx = 6;
    spec.ny = 3;
    spec.materials = 3;
    spec.x0 = -2.0;
    spec.y0 = 1.0;
    const PlateModel m = build_plate(spec);
    ASSERT_EQ(m.element_count, 18);
    ASSERT_EQ(m.node_count, 28);
    for (int e = 0; e < m.element_count; ++e) {
        // The shoelace sum gives twice the signed area, positive only for a counter-clockwise
        // order. Comparing it with the element's size, about 2.78, therefore checks both the order
        // and the shape; (k + 1) % 4 closes the loop from the last corner to the first.
        double area = 0;
        for (int k = 0; k < 4; ++k) {
            const int a = m.connectivity[4 * e + k], b = m.connectivity[4 * e + (k + 1) % 4];
            area += m.coords[2 * a] * m.coords[2 * b + 1] - m.coords[2 * b] * m.coords[2 * a + 1];
        }
        EXPECT_NEAR(area / 2, 10.0 / 6 * 5.0 / 3, 1e-12) << "element " << e;
        // e % 6 is the element's column, and three materials over six columns give bands two
        // columns wide: element 9 is in column 3 and has material 1.
        EXPECT_EQ(m.element_material[e], (e % 6) / 2) << "element " << e;
    }
    EXPECT_EQ(m.coords[0], -2.0);
    EXPECT_EQ(m.coords[1], 1.0);
    // Node 27 is the last one, the upper right corner: -2 + 10 = 8 and 1 + 5 = 6.
    EXPECT_EQ(m.coords[2 * 27], 8.0);
    EXPECT_EQ(m.coords[2 * 27 + 1], 6.0);
    EXPECT_EQ(m.clamped_nodes, (std::vector<int>{0, 7, 14, 21}));
    EXPECT_EQ(m.load_nodes, (std::vector<int>{6, 13, 20, 27}));
    ASSERT_EQ(m.materials.size(), 9u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(m.materials[3 * k], 2e5);
        EXPECT_EQ(m.materials[3 * k + 1], 0.3);
        // The bands share stiffness and Poisson's ratio and differ only in density, which grows by
        // 1 per material; a plate of several materials thus still suits a solution for one
        // stiffness.
        EXPECT_DOUBLE_EQ(m.materials[3 * k + 2], 7.85 + k);
    }
}

// Checks the closed-form results against each other instead of against stored numbers: strains
// against differences of the displacements, stresses against Hooke's law, principal values against
// the tensor's invariants, and loads and supports against the solution.
TEST(Qdgen, StaticSolutionIsConsistentElasticity)
{
    PlateSpec spec;
    spec.nx = 40;
    spec.ny = 20;
    spec.length = 8.0;
    spec.height = 2.0;
    spec.load = 300.0;
    const PlateModel m = build_plate(spec);
    const PlateResults r = plate_results(spec, 0);
    const double E = spec.youngs, nu = spec.poisson, G = E / (2 * (1 + nu));
    const double I = 2.0 / 3.0;  // c = 1
    const double hx = spec.length / spec.nx, hy = spec.height / spec.ny;
    auto node = [&](int i, int j) { return j * (spec.nx + 1) + i; };
    auto u = [&](int i, int j) { return r.displacement[2 * node(i, j)]; };
    auto v = [&](int i, int j) { return r.displacement[2 * node(i, j) + 1]; };
    // The largest bending strain, P L c / (E I) = 0.018 with c = 1. Tolerances are fractions of
    // it, because strains near the middle axis are close to zero and a relative error there would
    // mean nothing.
    const double strain_scale = 300.0 * 8.0 / I / E;
    // Only inner nodes are visited, since a central difference needs a neighbour on both sides.
    for (int j = 1; j < spec.ny; ++j) {
        for (int i = 1; i < spec.nx; ++i) {
            // Five values per node: xx, yy, xy and the two principal values.
            const double* eps = &r.strain[5 * node(i, j)];
            const double* sig = &r.stress[5 * node(i, j)];
            // strains are the derivatives of the displacements
            EXPECT_NEAR((u(i + 1, j) - u(i - 1, j)) / (2 * hx), eps[0], 1e-9 * strain_scale);
            EXPECT_NEAR((v(i, j + 1) - v(i, j - 1)) / (2 * hy), eps[1], 1e-9 * strain_scale);
            // Central differences are exact for quadratics, which is enough for the two normal
            // strains above. The shear strain also differentiates cubic terms, which leaves an
            // error that grows with the square of the spacing, hence the much wider tolerance.
            EXPECT_NEAR((u(i, j + 1) - u(i, j - 1)) / (2 * hy) + (v(i + 1, j) - v(i - 1, j)) / (2 * hx), eps[2],
                        1e-2 * strain_scale);
            // plane-stress Hooke's law
            EXPECT_NEAR(sig[0], E / (1 - nu * nu) * (eps[0] + nu * eps[1]), 1e-9 * strain_scale * E);
            EXPECT_NEAR(sig[1], 0.0, 1e-9 * strain_scale * E);
            EXPECT_NEAR(sig[2], G * eps[2], 1e-9 * strain_scale * E);
            // principal values: ordered, with the invariants of the tensor
            for (const double* t : {sig, eps}) {
                // The stored shear strain is the engineering one, twice the tensor component, so
                // it is halved before the determinant is formed; shear stress is used as it is.
                const double shear = t == sig ? t[2] : t[2] / 2;
                EXPECT_GE(t[3], t[4]);
                EXPECT_NEAR(t[3] + t[4], t[0] + t[1], 1e-9 * std::abs(t[0]) + 1e-300);
                EXPECT_NEAR(t[3] * t[4], t[0] * t[1] - shear * shear, 1e-9 * (t[0] * t[0] + shear * shear) + 1e-300);
            }
        }
    }
    // The centre of the clamped edge is fixed; the tip deflects by P L^3 / (3 E I).
    EXPECT_EQ(u(0, 10), 0.0);
    EXPECT_EQ(v(0, 10), 0.0);
    // 300 * 8^3 / (3 * 2e5 * 2/3) = 0.384, downwards; row 10 of 20 is the middle axis.
    EXPECT_NEAR(v(spec.nx, 10), -300.0 * 512.0 / (3 * E * I), 1e-12);
    // The end loads add up to the load and follow the parabola (none at the corners' outer half).
    double fy = 0, fx = 0;
    for (std::size_t k = 0; k < m.load_nodes.size(); ++k) {
        fx += m.load_forces[2 * k];
        fy += m.load_forces[2 * k + 1];
    }
    EXPECT_EQ(fx, 0.0);
    EXPECT_NEAR(fy, -300.0, 1e-9);
    // Load node 10 is at mid-height and node 1 is next to the lower corner.
    EXPECT_GT(std::abs(m.load_forces[2 * 10 + 1]), std::abs(m.load_forces[2 * 1 + 1]));
    // The prescribed displacements are the solution's own at the clamped nodes.
    for (std::size_t k = 0; k < m.clamped_nodes.size(); ++k) {
        // Compared exactly: the prescribed values must come from the same calculation as the
        // results, not from a rounded or rearranged one.
        EXPECT_EQ(m.prescribed_x[k], r.displacement[2 * m.clamped_nodes[k]]);
        EXPECT_EQ(m.prescribed_y[k], r.displacement[2 * m.clamped_nodes[k] + 1]);
    }
}

// The fourth number of the second line is the mode count. It has to agree in the input file, the
// static post file and each mode file.
TEST(Qdgen, ModalDataWritesOnePostFilePerModeWithTheModeCountInEveryHeader)
{
    ScratchDir dir;
    PlateSpec spec = tiny();
    spec.modes = 3;
    ASSERT_TRUE(write_plate_model(spec, "beam"));
    for (const char* name : {"beam", "beam.oqd", "beam.mod-1.oqd", "beam.mod-2.oqd", "beam.mod-3.oqd"}) {
        const auto lines = lines_of(read_file(name));
        ASSERT_GT(lines.size(), 2u) << name;
        EXPECT_EQ(lines[1], "2 6 1 3 1") << name;
    }
    // Reading a missing file gives "", so this shows that no fourth mode was written.
    EXPECT_EQ(read_file("beam.mod-4.oqd"), "");
    // Mode shapes differ from each other and from the static case; they carry no loads.
    EXPECT_NE(read_file("beam.mod-1.oqd"), read_file("beam.mod-2.oqd"));
    EXPECT_NE(read_file("beam.mod-1.oqd"), read_file("beam.oqd"));
    EXPECT_NE(read_file("beam.mod-1.oqd").find("forces: node, force x, force y (ends with -1)\n-1\n"),
              std::string::npos);
    // Mode 0 stands for the static case and gets the plain name without a mode number.
    EXPECT_EQ(plate_post_name("beam", 0), "beam.oqd");
    EXPECT_EQ(plate_post_name("beam", 12), "beam.mod-12.oqd");

    const PlateResults mode1 = plate_results(spec, 1);
    // the tip of mode 1 lifts by 2 % of the length; the clamped edge stays put
    EXPECT_NEAR(mode1.displacement[2 * 2 + 1], 0.2, 1e-12);
    EXPECT_EQ(mode1.displacement[1], 0.0);
}

TEST(Qdgen, OptionsSelectFilesHeaderAndInputStresses)
{
    ScratchDir dir;
    PlateSpec spec = tiny();
    spec.write_post = false;
    spec.input_stresses = true;
    // header_modes replaces the mode count in the header without any mode files being asked for;
    // the first 18 characters below are the title line and the header up to this number.
    spec.header_modes = -2;
    spec.title = "my plate";
    ASSERT_TRUE(write_plate_model(spec, "p"));
    const std::string text = read_file("p");
    EXPECT_EQ(text.substr(0, 18), "my plate\n2 6 1 -2 ");
    EXPECT_NE(text.find("nodal stresses: node, xx, yy, xy (ends with -1)\n0 -2400 0 0\n"), std::string::npos);
    EXPECT_EQ(read_file("p.oqd"), "");

    // Start again from a fresh spec, so that the options set above do not carry over.
    spec = tiny();
    spec.write_input = false;
    ASSERT_TRUE(write_plate_model(spec, "q"));
    EXPECT_EQ(read_file("q"), "");
    EXPECT_NE(read_file("q.oqd"), "");
}

// Each case spoils one field of an otherwise good spec, so the reason found must belong to that
// field.
TEST(Qdgen, BadSpecsAndUnwritableFilesAreRefusedWithAReason)
{
    struct Case {
        PlateSpec spec;
        const char* reason;
    };
    std::vector<Case> cases;
    auto add = [&](auto change, const char* reason) {
        PlateSpec s = tiny();
        change(s);
        cases.push_back({s, reason});
    };
    add([](PlateSpec& s) { s.nx = 0; }, "at least 1 x 1");
    add([](PlateSpec& s) { s.ny = -3; }, "at least 1 x 1");
    add([](PlateSpec& s) { s.height = 0; }, "positive");
    // NaN compares false with everything, so a test for "length <= 0" alone would let it through.
    add([](PlateSpec& s) { s.length = NAN; }, "positive");
    add([](PlateSpec& s) { s.materials = 0; }, "material");
    add([](PlateSpec& s) { s.modes = 1000; }, "mode count");
    add([](PlateSpec& s) { s.poisson = 0.5; }, "Poisson");
    ScratchDir dir;
    for (const auto& c : cases) {
        // Declared inside the loop so that a reason left by an earlier case cannot satisfy this
        // one.
        std::string error;
        EXPECT_FALSE(write_plate_model(c.spec, "bad", &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_EQ(read_file("bad"), "");
    std::string error;
    EXPECT_FALSE(write_plate_model(tiny(), "no/such/folder/beam", &error));
    EXPECT_NE(error.find("cannot write a temporary file for no/such/folder/beam"), std::string::npos) << error;
}

// A disk that fills up while a model is written: the models written
// before stay whole, the name holds nothing half-written, no temporary file
// is left, and the error says why.
TEST(Qdgen, FullDiskKeepsTheEarlierModel)
{
    // The small model fits into 64 KiB. The big one has 20000 elements, and a connectivity line of
    // six numbers takes at least 12 bytes, so that section alone needs over 240000.
    testsupport::SmallFs fs(64 * 1024);
    if (!fs.ok()) GTEST_SKIP() << fs.why();
    const std::string beam = fs.path() + "/beam";
    ASSERT_TRUE(write_plate_model(tiny(), beam));
    const std::string input = read_file(beam), post = read_file(beam + ".oqd");
    PlateSpec big = tiny();
    big.nx = 200;
    big.ny = 100;
    std::string error;
    EXPECT_FALSE(write_plate_model(big, beam, &error));
    // The name before the colon is the input file's, so the failure comes there and not in the
    // post file.
    EXPECT_NE(error.find("cannot write " + beam + ": No space left on device"), std::string::npos) << error;
    EXPECT_EQ(read_file(beam), input);
    EXPECT_EQ(read_file(beam + ".oqd"), post);
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(fs.path())) {
        ++entries;
        // rfind with position 0 matches only at the start: no name may begin with a dot. Together
        // with the count of two below, only beam and beam.oqd may remain.
        EXPECT_EQ(e.path().filename().string().rfind(".", 0), std::string::npos) << e.path();
    }
    EXPECT_EQ(entries, 2u);
}

// Runs the generator through the shell, which splits args at blanks, and returns its exit status,
// or -1 if it did not exit normally. Output goes to out.txt and err.txt in the working directory,
// overwritten by each run, so callers need a ScratchDir first.
int run(const std::string& args)
{
    const int status = std::system((std::string(QDGEN_BINARY) + " " + args + " >out.txt 2>err.txt").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Running the program and calling the library with the same settings must give identical bytes,
// which catches an option that is parsed into the wrong field or dropped.
TEST(Qdgen, CommandLineWritesTheSameFilesAsTheLibraryAndRejectsBadArguments)
{
    ScratchDir dir;
    ASSERT_EQ(run("--nx 4 --ny 2 --length 6 --height 1.5 --x0 1 --y0 -1 --materials 2 --load 50 --modes 1 cli"), 0);
    PlateSpec spec;
    spec.nx = 4;
    spec.ny = 2;
    spec.length = 6;
    spec.height = 1.5;
    spec.x0 = 1;
    spec.y0 = -1;
    spec.materials = 2;
    spec.load = 50;
    spec.modes = 1;
    ASSERT_TRUE(write_plate_model(spec, "lib"));
    EXPECT_EQ(read_file("cli"), read_file("lib"));
    EXPECT_EQ(read_file("cli.oqd"), read_file("lib.oqd"));
    EXPECT_EQ(read_file("cli.mod-1.oqd"), read_file("lib.mod-1.oqd"));

    ASSERT_EQ(run("--no-post only"), 0);
    EXPECT_NE(read_file("only"), "");
    EXPECT_EQ(read_file("only.oqd"), "");

    // In turn: no name, an option without its value, a value that is no number, values the spec
    // check refuses, an unknown option, and two names.
    for (const char* bad : {"", "--nx", "--nx ten beam", "--nx 0 beam", "--length -1 beam", "--frobnicate beam",
                            "one two"}) {
        EXPECT_EQ(run(bad), 2) << bad;
        // One line that names the problem and where the options are listed.
        const std::string err = read_file("err.txt");
        // The first line end must also be the last character, so the message is exactly one line.
        // Empty output would pass here, as both sides wrap to the same value, but fails the next
        // check.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << bad << ": " << err;
        EXPECT_NE(err.find("; qdgen --help lists the options\n"), std::string::npos) << bad << ": " << err;
    }
    // Run again, because err.txt now holds the message of the last case in the loop.
    EXPECT_EQ(run("--nx ten beam"), 2);
    EXPECT_NE(read_file("err.txt").find("--nx expects a whole number, found 'ten'"), std::string::npos);
}

// The strain grows as g * s, so the displacement is its integral, g * s^2 / 2. With length 10, g
// is 1e-4: the right edge has strain 0.001, stress 200 and displacement 0.005. The plate starts at
// x = 0, so the coordinate itself serves as the distance s.
TEST(Qdgen, LinearXxIsAStretchGrowingAlongThePlateFromAStillLeftEdge)
{
    PlateSpec spec = tiny();
    spec.linear_xx = true;
    const PlateModel m = build_plate(spec);
    const PlateResults r = plate_results(spec);
    const double g = 0.001 / spec.length;
    for (int n = 0; n < m.node_count; ++n) {
        const double s = m.coords[2 * n];
        EXPECT_DOUBLE_EQ(r.strain[5 * n], g * s) << n;
        EXPECT_DOUBLE_EQ(r.stress[5 * n], spec.youngs * g * s) << n;
        EXPECT_DOUBLE_EQ(r.displacement[2 * n], 0.5 * g * s * s) << n;
        EXPECT_EQ(r.displacement[2 * n + 1], 0.0) << n;
        for (int p : {1, 2, 4}) EXPECT_EQ(r.strain[5 * n + p], 0.0) << n << " " << p;
        for (int p : {1, 2, 4}) EXPECT_EQ(r.stress[5 * n + p], 0.0) << n << " " << p;
        // The stretch is never negative, so the first principal strain is xx itself and the second
        // stays 0.
        EXPECT_DOUBLE_EQ(r.strain[5 * n + 3], r.strain[5 * n]) << n;
    }
    for (double v : m.prescribed_x) EXPECT_EQ(v, 0.0);
    for (double v : m.prescribed_y) EXPECT_EQ(v, 0.0);

    ScratchDir dir;
    ASSERT_EQ(run("--nx 2 --ny 1 --linear-xx cli"), 0);
    ASSERT_TRUE(write_plate_model(spec, "lib"));
    EXPECT_EQ(read_file("cli"), read_file("lib"));
    EXPECT_EQ(read_file("cli.oqd"), read_file("lib.oqd"));
}

}  // namespace

namespace {

// The bundled examples are exactly what the commands in the README write.
TEST(Qdgen, BundledExamplesAreWhatTheirCommandsWrite)
{
    ScratchDir dir;
    ASSERT_EQ(run("--nx 20 --ny 5 --length 20 --height 5 --materials 2 plate"), 0);
    ASSERT_EQ(run("--nx 12 --ny 3 --length 12 --height 3 --modes 3 modal"), 0);
    const std::string examples = std::string(TELDRA_SOURCE_DIR) + "/examples/";
    for (const char* name : {"plate", "plate.oqd", "modal", "modal.oqd", "modal.mod-1.oqd", "modal.mod-2.oqd",
                             "modal.mod-3.oqd"}) {
        const std::string bundled = read_file(examples + name);
        // Without this, a file missing on both sides would compare as two equal empty strings.
        EXPECT_FALSE(bundled.empty()) << name;
        EXPECT_EQ(bundled, read_file(name)) << name;
    }
}

}  // namespace

// Rows formatted in chunks on several threads come out as one thread writes
// them, in order, in a file on disk and in a memory writer alike.
TEST(QdWriter, RowsSideBySideAreTheRowsOfOneThread)
{
    testsupport::ScratchDir dir;
    // 100003 rows do not divide evenly by 3, 4 or 8, and the sine gives numbers of differing sign
    // and text length, so a part's place in the file cannot be worked out from its row numbers
    // alone.
    std::vector<double> values(5 * 100003);
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = std::sin(0.001 * static_cast<double>(k)) * 1e3;
    // Formats rows a up to b into the writer it is given. It refers to values, which must outlive
    // the calls and is only read by the threads.
    const RowFormatter rows = [&](FileWriter& part, std::size_t a, std::size_t b) {
        node_result_rows(part, values.data(), 5, 1, 3, a, b);
    };
    // Text before and after the rows, as a section's header and terminator.
    for (int threads : {1, 3, 8}) {
        FileWriter file("rows-" + std::to_string(threads));
        file.text("header\n");
        write_rows_side_by_side(file, 100003, threads, rows);
        file.text("-1\n");
        ASSERT_TRUE(file.commit()) << file.error();
    }
    const std::string one = testsupport::read_file("rows-1");
    EXPECT_EQ(one.substr(0, 9), "header\n0 ");
    // The text ends with a line end, "-1" and another line end. Searching back from size - 5 skips
    // the one that closes the last row and finds the one before it, so the 7 characters are that
    // row's number, 100003 - 1.
    EXPECT_EQ(one.substr(one.rfind('\n', one.size() - 5) + 1, 7), "100002 ");
    EXPECT_EQ(one.substr(one.size() - 3), "-1\n");
    EXPECT_EQ(testsupport::read_file("rows-3"), one);
    EXPECT_EQ(testsupport::read_file("rows-8"), one);
    // A writer without a name keeps its text in memory; held() gives it back without a commit.
    FileWriter memory;
    memory.text("header\n");
    write_rows_side_by_side(memory, 100003, 4, rows);
    memory.text("-1\n");
    EXPECT_EQ(std::string(memory.held()), one);
}

// A disk that fills up in the middle of rows written by several threads,
// through pwrite and through the map of a large file: the run fails with the
// reason, and neither a file nor a temporary is left.
TEST(QdWriter, RowsSideBySideOnAFullDiskLeaveNoFile)
{
    testsupport::ScratchDir dir;
    std::vector<double> values(5 * 100003, 0.125);
    const RowFormatter rows = [&](FileWriter& part, std::size_t a, std::size_t b) {
        node_result_rows(part, values.data(), 5, 0, 3, a, b);
    };
    for (const bool mapped : {false, true}) {
        SCOPED_TRACE(mapped ? "mapped" : "pwrite");
        // Zero sends even the first byte through the map, in windows of 65536 bytes. The pwrite
        // pass hands the current settings back and so changes nothing; the destructor restores
        // them after each pass.
        testsupport::MappedWrites map(mapped ? 0 : AtomicFile::mapped_from, mapped ? 1 << 16 : AtomicFile::map_window);
        // Only inside the rows: the terminator written after them would not fail.
        AtomicFile::write_fault = [](std::size_t written) {
            return written >= 1000000 && written < 2000000 ? ENOSPC : 0;
        };
        FileWriter file("full");
        file.text("header\n");
        write_rows_side_by_side(file, 100003, 4, rows);
        file.text("-1\n");
        // The last write succeeds, so commit can only fail if the writer has kept the error from
        // the rows.
        const bool committed = file.commit();
        // The hook is shared by all files, so it is cleared before anything is checked and cannot
        // leak into later tests.
        AtomicFile::write_fault = nullptr;
        EXPECT_FALSE(committed);
        EXPECT_EQ(file.error(), "cannot write full: No space left on device");
        // Counts the entries of the scratch folder; the first pass must leave it empty for the
        // second one's count to hold.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 0);
    }
}
