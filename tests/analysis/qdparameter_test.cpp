/*
 * Checks what qdparameter derives from a model: the view settings, the tick spacing, the extremes
 * with the nodes that hold them, and the text of qdview.dat. A test enters a scratch or small file
 * system, fills the global store through the fixture, runs qdparameter and then compares the
 * global view state or the file. The store and the view state are shared by the whole program, so
 * a model has to be built before each run. The last tests make the save fail in different ways and
 * expect the settings to be in effect all the same, with an earlier file left untouched.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <algorithm>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "tests/analysis/analysis_fixture.h"
#include "model/safe_write.h"
#include "tests/support/small_fs.h"
#include "tests/support/support.h"

using namespace analysis_test;
using testsupport::capture_stdout;
using testsupport::read_file;
using testsupport::ScratchDir;

namespace {

// What qdparameter must derive from a mesh spanning [x0, x1] by [y0, y1].
struct view_case {
    const char* name;
    double x0, x1, y0, y1;
    double largest_displacement;  // put at one node as Ux
    // An axis end is 1.2 times the mesh coordinate plus or minus 1, as in 1.2 * 10 + 1 = 13. Where
    // the mesh lies wholly on one side of zero, the other end is a tenth of that with the opposite
    // sign: 7 and -0.7 for a mesh from 2 to 5.
    double axis_x_max, axis_x_min, axis_y_max, axis_y_min;
    // Starts and ranges are truncated to whole numbers: an axis from -0.7 to 7 starts its ticks at
    // 0 and has the range 7, from 7.7. The reference length is 0.05 times the larger range, so 14
    // gives 0.7.
    double tick_x_start, tick_y_start, tick_x_range, tick_y_range, tick_spacing, reference_length;
    // Each side is widened by a tenth of its own length, so 0 to 10 becomes -1 to 11; the size is
    // the longer widened side, here 12.
    double frame_left, frame_right, frame_bottom, frame_top, frame_size;
    // The box is square: one unit beyond the frame at left, right and bottom, with the top set by
    // the width. For ten_by_five the bottom is -0.5 - 1 = -1.5 and the top -1.5 + 14 = 12.5.
    double ortho_right, ortho_left, ortho_top, ortho_bottom;
    // The x and y steps are 0.05 of the widened sides, and the z step is a fifth of their sum: 0.2
    // * (0.6 + 0.3) = 0.18.
    double step_x, step_y, step_z;
    // The negated mesh centre in x and y, and the negated larger tick range in z.
    double pos_x, pos_y, pos_z;
    // Half the reference length over the largest displacement: 0.5 * 0.7 / 0.005 = 70.
    double amplify_size;
};

const view_case view_cases[] = {
    {"ten_by_five", 0, 10, 0, 5, 0.005,
     13.0, -1.0, 7.0, -1.0,
     -1.0, -1.0, 14.0, 8.0, 10.0, 0.7,
     -1.0, 11.0, -0.5, 5.5, 12.0,
     12.0, -2.0, 12.5, -1.5,
     0.6, 0.3, 0.18,
     -5.0, -2.5, -14.0,
     70.0},
    {"wholly_positive", 2, 5, 2, 5, 0.01,
     7.0, -0.7, 7.0, -0.7,
     0.0, 0.0, 7.0, 7.0, 1.0, 0.35,
     1.7, 5.3, 1.7, 5.3, 3.6,
     6.3, 0.7, 6.3, 0.7,
     0.18, 0.18, 0.072,
     -3.5, -3.5, -7.0,
     17.5},
    {"wholly_negative", -5, -2, -5, -2, 0.01,
     0.7, -7.0, 0.7, -7.0,
     -7.0, -7.0, 7.0, 7.0, 1.0, 0.35,
     -5.3, -1.7, -5.3, -1.7, 3.6,
     -0.7, -6.3, -0.7, -6.3,
     0.18, 0.18, 0.072,
     3.5, 3.5, -7.0,
     17.5},
    // One point: zero frame, a box one unit round the point, no steps, and
    // with no displacement an amplification size that is huge but finite.
    {"one_point", 3, 3, 4, 4, 0.0,
     4.6, -0.46, 5.8, -0.58,
     0.0, 0.0, 5.0, 6.0, 1.0, 0.3,
     3.0, 3.0, 4.0, 4.0, 0.0,
     4.0, 2.0, 5.0, 3.0,
     0.0, 0.0, 0.0,
     -3.0, -4.0, -6.0,
     1.5e19},
    // axis_x_min -1.3 truncates toward zero to -1, not down to -2.
    {"truncation_toward_zero", -0.25, 10, 0, 5, 0.005,
     13.0, -1.3, 7.0, -1.0,
     -1.0, -1.0, 14.0, 8.0, 10.0, 0.7,
     -1.275, 11.025, -0.5, 5.5, 12.3,
     12.025, -2.275, 12.8, -1.5,
     0.615, 0.3, 0.183,
     -4.875, -2.5, -14.0,
     70.0},
};

void expect_close(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, 1e-9 * std::fmax(1.0, std::fabs(expected))) << what;
}

// Test listings show a case by its name, not by its bytes.
void PrintTo(const view_case& c, std::ostream* os) { *os << c.name; }

class ViewCases : public ::testing::TestWithParam<view_case> {};

TEST_P(ViewCases, DerivesEveryViewSetting)
{
    const view_case& c = GetParam();
    ScratchDir dir;
    make_plate(4, 2, c.x0, c.x1, c.y0, c.y1);
    // The largest displacement sits in Ux of one node, and a negative Uy of half its size in
    // another, so the search has to cover both directions and compare magnitudes.
    nodal_displacements[2 * 5] = c.largest_displacement;
    nodal_displacements[2 * 7 + 1] = -0.5 * c.largest_displacement;
    // Any size other than 320 by 320 will do here: the checks below show that qdparameter sets the
    // window size again.
    mesh_width = 640;
    mesh_height = 480;

    EXPECT_EQ(run_qdparameter(), 1);

    expect_close(coord_x_min, c.x0, "coord_x_min");
    expect_close(coord_x_max, c.x1, "coord_x_max");
    expect_close(coord_y_min, c.y0, "coord_y_min");
    expect_close(coord_y_max, c.y1, "coord_y_max");
    expect_close(max_abs_displacement, c.largest_displacement, "max_abs_displacement");
    expect_close(axis_x_max, c.axis_x_max, "axis_x_max");
    expect_close(axis_x_min, c.axis_x_min, "axis_x_min");
    expect_close(axis_y_max, c.axis_y_max, "axis_y_max");
    expect_close(axis_y_min, c.axis_y_min, "axis_y_min");
    // Truncated values are whole numbers and the spacing is a power of ten, so these are compared
    // exactly.
    EXPECT_EQ(tick_x_start, c.tick_x_start);
    EXPECT_EQ(tick_y_start, c.tick_y_start);
    EXPECT_EQ(tick_x_range, c.tick_x_range);
    EXPECT_EQ(tick_y_range, c.tick_y_range);
    EXPECT_EQ(tick_spacing, c.tick_spacing);
    expect_close(reference_length, c.reference_length, "reference_length");
    expect_close(axis_z_max, c.reference_length, "axis_z_max");
    expect_close(axis_z_min, -c.reference_length, "axis_z_min");
    expect_close(frame_left, c.frame_left, "frame_left");
    expect_close(frame_right, c.frame_right, "frame_right");
    expect_close(frame_bottom, c.frame_bottom, "frame_bottom");
    expect_close(frame_top, c.frame_top, "frame_top");
    expect_close(frame_size, c.frame_size, "frame_size");
    expect_close(ortho_right, c.ortho_right, "ortho_right");
    expect_close(ortho_left, c.ortho_left, "ortho_left");
    expect_close(ortho_top, c.ortho_top, "ortho_top");
    expect_close(ortho_bottom, c.ortho_bottom, "ortho_bottom");
    EXPECT_EQ(ortho_near, 0.0);
    EXPECT_EQ(ortho_right0, ortho_right);
    EXPECT_EQ(ortho_left0, ortho_left);
    EXPECT_EQ(ortho_top0, ortho_top);
    EXPECT_EQ(ortho_bottom0, ortho_bottom);
    expect_close(step_x, c.step_x, "step_x");
    expect_close(step_y, c.step_y, "step_y");
    expect_close(step_z, c.step_z, "step_z");
    expect_close(pos_x, c.pos_x, "pos_x");
    expect_close(pos_y, c.pos_y, "pos_y");
    expect_close(pos_z, c.pos_z, "pos_z");
    EXPECT_EQ(pos_x0, pos_x);
    EXPECT_EQ(pos_y0, pos_y);
    EXPECT_EQ(pos_z0, pos_z);
    EXPECT_EQ(mesh_width, 320);
    EXPECT_EQ(mesh_height, 320);
    expect_close(amplify_size, c.amplify_size, "amplify_size");
    EXPECT_TRUE(std::isfinite(amplify_size));
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Meshes, ViewCases, ::testing::ValuesIn(view_cases),
                         [](const ::testing::TestParamInfo<view_case>& info) { return std::string(info.param.name); });

// The tick spacing steps up only when the larger truncated axis length is
// strictly above a power of ten.
TEST(TickSpacing, StrictThresholdsOnTheTruncatedLength)
{
    struct spacing_case {
        double x1;  // mesh from 0 to x1 by 0 to 0.5: x axis length 1.2 * x1 + 2
        double range, spacing;
    };
    // The y axis length is only 1.2 * 0.5 + 2 = 2.6, so x decides. At 7.4 the length 10.88
    // truncates to 10, which is not above 10, and the spacing stays 1; at 7.5 it is 11 and the
    // spacing becomes 10.
    const spacing_case cases[] = {
        {7.0, 10.0, 1.0},       // length 10.4
        {7.4, 10.0, 1.0},       // length 10.88
        {7.5, 11.0, 10.0},      // length 11.0
        {100.0, 122.0, 100.0},  // length 122
        {1000.0, 1202.0, 1000.0},
        {10000.0, 12002.0, 10000.0},
    };
    ScratchDir dir;
    for (const spacing_case& c : cases) {
        make_plate(2, 1, 0.0, c.x1, 0.0, 0.5);
        run_qdparameter();
        EXPECT_EQ(tick_x_range, c.range) << c.x1;
        EXPECT_EQ(tick_spacing, c.spacing) << c.x1;
        expect_close(reference_length, 0.05 * c.range, "reference_length");
    }
}

// Returns line `number` (1-based) of the text, without its line end.
std::string line_of(const std::string& text, int number)
{
    std::size_t start = 0;
    for (int i = 1; i < number; ++i) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

TEST(Extremes, TiesGoToTheLowestNodeAndOneNodeHoldsBothEnds)
{
    ScratchDir dir;
    make_plate(2, 1, 0.0, 2.0, 0.0, 1.0);  // six nodes
    // The minimum -2 stands at nodes 1 and 3 and the maximum 3 at nodes 2 and 4; the file must
    // name 1 and 2.
    const double ux[6] = {0.5, -2.0, 3.0, -2.0, 3.0, 1.0};
    for (int n = 0; n < 6; ++n) nodal_displacements[2 * n] = ux[n];
    for (int n = 0; n < 6; ++n) nodal_displacements[2 * n + 1] = 7.0;  // all equal: node 0 for both ends
    for (int n = 0; n < 6; ++n) nodal_stress[5 * n] = n == 4 || n == 5 ? 9.0 : 1.0 * n;
    for (int n = 0; n < 6; ++n) nodal_strain[5 * n + 4] = n < 3 ? -1.0e-3 : 2.0e-3;

    run_qdparameter();
    EXPECT_EQ(ux_min, -2.0);
    EXPECT_EQ(ux_max, 3.0);
    const std::string file = read_file("qdview.dat");
    EXPECT_EQ(line_of(file, 3), "displacement Ux            1     2    -2.000000e+00   3.000000e+00");
    EXPECT_EQ(line_of(file, 4), "displacement Uy            0     0     7.000000e+00   7.000000e+00");
    EXPECT_EQ(line_of(file, 8), "stress xx                0         4     0.000000e+00   9.000000e+00");
    EXPECT_EQ(line_of(file, 18), "strain II                0         3    -1.000000e-03   2.000000e-03");
}

// The exact file for the unit-square model: every column and blank counts.
const char* const unit_square_file =
    "                            node\n"
    "                          min  max       min            max\n"
    "displacement Ux            0     1     0.000000e+00   1.000000e-03\n"
    "displacement Uy            2     0    -2.000000e-03   0.000000e+00\n"
    "\n"
    "                            node\n"
    "                        min       max         min           max\n"
    "stress xx                0         3     1.000000e+01   4.000000e+01\n"
    "stress yy                0         3    -5.000000e+00   1.500000e+01\n"
    "stress xy                2         1    -1.500000e+00   1.500000e+00\n"
    "stress I                 0         3     1.200000e+01   4.100000e+01\n"
    "stress II                3         2    -9.000000e+00  -6.000000e+00\n"
    "\n"
    "strain xx                3         0     1.000000e-03   4.000000e-03\n"
    "strain yy                2         0    -5.000000e-04   1.500000e-03\n"
    "strain xy                1         2    -1.500000e-04   1.500000e-04\n"
    "strain I                 3         0     1.200000e-03   4.100000e-03\n"
    "strain II                0         1    -9.000000e-04  -6.000000e-04\n"
    "\n"
    "Orthographic viewport parameters(right, left, top, bootom, near1, far1)\n"
    "   2.100000e+00  -1.100000e+00   2.100000e+00  -1.100000e+00   0.000000e+00   1.000000e+03\n"
    "Perspective viewport parameters( mesh width and height)\n"
    "    320    320\n"
    "Step sizes in x, y, z\n"
    "   6.000000e-02   6.000000e-02   2.400000e-02\n"
    "Amplification size\n"
    "   3.750000e+01\n";

TEST(ViewFileWriter, WritesTheExactTwentySevenLines)
{
    ScratchDir dir;
    // The earlier content shares no line with the new file, so anything left of it would break the
    // exact comparison.
    testsupport::write_file("qdview.dat", "an older file that must be replaced entirely\n");
    make_unit_square();
    std::string console = capture_stdout([] { EXPECT_EQ(run_qdparameter(), 1); });
    EXPECT_EQ(console, "");
    EXPECT_EQ(read_file("qdview.dat"), unit_square_file);
}

TEST(ViewFileWriter, TenByFiveMeshBoxAndStepLines)
{
    ScratchDir dir;
    make_plate(10, 5, 0.0, 10.0, 0.0, 5.0);
    run_qdparameter();
    const std::string file = read_file("qdview.dat");
    EXPECT_EQ(line_of(file, 21),
              "   1.200000e+01  -2.000000e+00   1.250000e+01  -1.500000e+00   0.000000e+00   1.000000e+03");
    EXPECT_EQ(line_of(file, 25), "   6.000000e-01   3.000000e-01   1.800000e-01");
    // Without displacement the divisor is 1e-20 instead of zero: 0.5 * 0.7 / 1e-20 = 3.5e19.
    EXPECT_EQ(line_of(file, 27), "   3.500000e+19");  // no displacement at all
}

// Every setting is still computed when the file cannot be created; one
// console line says why, and the caller goes on.
void expect_unwritable(const std::string& reason)
{
    make_unit_square();
    // A value that qdparameter must overwrite, so that the 320 below can only come from this run
    // and not from an earlier test.
    mesh_width = 555;
    std::string console = capture_stdout([] { EXPECT_EQ(run_qdparameter(), 1); });
    EXPECT_EQ(console, "Could not save the view parameters: " + reason +
                           "; they are in effect, and any earlier qdview.dat is kept\n");
    EXPECT_EQ(mesh_width, 320);
    expect_close(ortho_right, 2.1, "ortho_right");
    expect_close(amplify_size, 37.5, "amplify_size");
    EXPECT_EQ(stress_max[0], 40.0);
}

TEST(ViewFileWriter, NameTakenByAFolder)
{
    ScratchDir dir;
    std::filesystem::create_directory("qdview.dat");
    // The folder itself is writable, so the failure comes only when the finished file is to take
    // the name, hence "cannot replace" and not "cannot write".
    expect_unwritable("cannot replace qdview.dat: Is a directory");
}

TEST(ViewFileWriter, ReadOnlyFolder)
{
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    ScratchDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    expect_unwritable("cannot write a temporary file for qdview.dat: Permission denied");
    // Gives the write permission back before dir goes out of scope, so that entries of the folder
    // can be removed again.
    chmod(dir.path().c_str(), 0755);
}

// Enters a folder for the scope of the object.
struct InFolder {
    // This initializer runs before the constructor's body, so it records the folder in force
    // before the change; the destructor returns to it.
    std::filesystem::path previous = std::filesystem::current_path();
    explicit InFolder(const std::string& folder) { std::filesystem::current_path(folder); }
    ~InFolder() { std::filesystem::current_path(previous); }
};

// Differs from anything qdparameter writes, so a replaced or partly written file shows up in the
// comparison.
const std::string users_edit = "qdview.dat as the user edited it\n";

// The write fails, the user's file stays as it was and no temporary file is left.
void expect_kept(const std::string& reason, const std::vector<std::string>& entries)
{
    expect_unwritable(reason);
    EXPECT_EQ(read_file("qdview.dat"), users_edit);
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(".")) found.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted first; callers must
    // pass their entries in sorted order.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, entries);
}

TEST(ViewFileWriter, FullDiskKeepsTheEarlierFile)
{
    testsupport::SmallFs fs;
    if (fs.ok()) {
        // Declared after fs and therefore destroyed before it, so the working directory has left
        // the small file system by the time fs is torn down.
        InFolder in(fs.path());
        testsupport::write_file("qdview.dat", users_edit);
        // The user's file has to be written before this, while there is still room for it.
        ASSERT_TRUE(fs.fill());
        expect_kept("cannot write qdview.dat: No space left on device", {"filler", "qdview.dat"});
        return;
    }
    // No tmpfs of our own here: the same failure on purpose, at the first write.
    ScratchDir dir;
    testsupport::write_file("qdview.dat", users_edit);
    AtomicFile::write_fault = [](std::size_t) { return ENOSPC; };
    expect_kept("cannot write qdview.dat: No space left on device", {"qdview.dat"});
    // The hook is static and would otherwise make writes fail in the tests that run later.
    AtomicFile::write_fault = nullptr;
}

TEST(ViewFileWriter, ReadOnlyFileSystemKeepsTheEarlierFile)
{
    testsupport::SmallFs fs;
    if (!fs.ok()) GTEST_SKIP() << fs.why();
    InFolder in(fs.path());
    testsupport::write_file("qdview.dat", users_edit);
    // Unlike on the full disk, not even the temporary file can be created here, so the reason
    // names that earlier step.
    ASSERT_TRUE(fs.make_read_only());
    expect_kept("cannot write a temporary file for qdview.dat: Read-only file system", {"qdview.dat"});
}

}  // namespace
