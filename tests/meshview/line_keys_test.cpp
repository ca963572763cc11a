// The line of the mesh window: "L", the two clicks through the frame's
// matrices, Esc during the choice, the console text and Line.csv.
#include <filesystem>
#include <string>

#include "meshview/line_tool.h"
#include "meshview/mesh_keys.h"
#include "tests/meshview/input_fixture.h"
#include "tests/support/support.h"

using testsupport::capture_stdout;

namespace {

class LineKeysTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        for (int i = 0; i < 8; ++i) after[i] = before[i] + disp[i];
        for (int n = 0; n < 4; ++n) stress[5 * n] = 10.0 * n;  // stress xx 0, 10, 20, 30 at nodes 0..3
        // The frame: orthographic box -2..3 x -1..4 in a 320 x 320 viewport, no rotation,
        // so window pixel (wx, wy) shows model point (-2 + wx / 64, -1 + wy / 64).
        frame_matrices = {};
        const double l = -2, r = 3, b = -1, t = 4, n = 0, f = 1000;
        frame_matrices.projection[0] = 2 / (r - l), frame_matrices.projection[5] = 2 / (t - b);
        frame_matrices.projection[10] = -2 / (f - n), frame_matrices.projection[12] = -(r + l) / (r - l);
        frame_matrices.projection[13] = -(t + b) / (t - b), frame_matrices.projection[14] = -(f + n) / (f - n);
        frame_matrices.projection[15] = 1;
        for (int i = 0; i < 4; ++i) frame_matrices.modelview[5 * i] = 1;
        frame_matrices.modelview[14] = -1;
        frame_matrices.viewport[2] = frame_matrices.viewport[3] = 320;
        frame_matrices.valid = true;
    }
    // The window point that shows model point (x, y).
    static double wx(double x) { return (x + 2) * 64; }
    static double wy(double y) { return (y + 1) * 64; }
};

}  // namespace

TEST_F(LineKeysTest, TwoClicksSetTheLineAndWriteLineCsv)
{
    testsupport::ScratchDir dir;
    EXPECT_EQ(capture_stdout([] { apply_key('L'); }), "\n Line: click its first end on the mesh (Esc cancels)\n");
    EXPECT_TRUE(line_choosing());
    EXPECT_EQ(capture_stdout([] { line_click(wx(0.5), wy(0.5)); }),
              " First end   x  5.000000e-01  y  5.000000e-01\n Line: click its second end\n");
    EXPECT_FALSE(line_active());
    // The deformed mesh alone is shown: the line samples it (nodes moved by 0.1 (n + 1), -0.2).
    EXPECT_EQ(capture_stdout([] { line_click(wx(2.0), wy(0.5)); }),
              " Second end  x  2.000000e+00  y  5.000000e-01\n"
              " Line.csv: 200 points along the line, deformed mesh, amplification 1\n");
    EXPECT_TRUE(line_active());
    EXPECT_FALSE(line_choosing());
    const std::string csv = testsupport::read_file("Line.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "distance,x,y,element,strain_xx,strain_yy,strain_xy,strain_I,strain_II,"
              "stress_xx,stress_yy,stress_xy,stress_I,stress_II,disp_x,disp_y");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 201);
    // At y = 0.5 the deformed element spans x = 0.31 to 1.27: the far end is a gap.
    EXPECT_NE(csv.find("\n0,0.5,0.5,0,"), std::string::npos);
    EXPECT_NE(csv.rfind(",2,0.5,,,,,,,,,,,,,\n"), std::string::npos);

    // "L" again removes it; so does a new model.
    EXPECT_EQ(capture_stdout([] { apply_key('L'); }), "\n Line removed\n");
    EXPECT_FALSE(line_active());
    line_stage = line_set;
    ++model_generation;
    EXPECT_FALSE(line_active());
}

TEST_F(LineKeysTest, EscCancelsTheChoiceNotTheProgram)
{
    apply_key('L');
    std::string out;
    key_outcome k;
    out = capture_stdout([&] { k = apply_key(27); });
    EXPECT_FALSE(k.quit);
    EXPECT_EQ(out, " Line cancelled\n");
    EXPECT_FALSE(line_choosing());
    // After the first end too; and "L" during the choice cancels it as well.
    apply_key('L');
    capture_stdout([] { line_click(wx(0.5), wy(0.5)); });
    EXPECT_EQ(capture_stdout([&] { k = apply_key(27); }), " Line cancelled\n");
    EXPECT_FALSE(k.quit);
    apply_key('L');
    EXPECT_EQ(capture_stdout([] { apply_key('L'); }), " Line cancelled\n");
    // With no choice in progress Esc ends the program as ever.
    k = apply_key(27);
    EXPECT_TRUE(k.quit);
    EXPECT_EQ(k.exit_status, 0);
}

TEST_F(LineKeysTest, LineThatMissesTheMeshIsDroppedWithoutAFile)
{
    testsupport::ScratchDir dir;
    apply_key('L');
    capture_stdout([] { line_click(wx(-1.5), wy(2.0)); });
    EXPECT_EQ(capture_stdout([] { line_click(wx(2.5), wy(3.5)); }),
              " Second end  x  2.500000e+00  y  3.500000e+00\n"
              " The line does not cross the mesh; press L to choose another\n");
    EXPECT_FALSE(line_active());
    EXPECT_FALSE(std::filesystem::exists("Line.csv"));
}

TEST_F(LineKeysTest, SampledMeshFollowsWhatIsShown)
{
    line_ends = {0.5, 0.0, 0.5, 1.0};
    line_stage = line_set;
    line_generation = model_generation;
    line_points = 3;
    // Only the deformed mesh: its shape; both or the undeformed one: the undeformed shape.
    after_flag = 1, before_flag = 0;
    EXPECT_EQ(line_coords(), coords_after);
    EXPECT_TRUE(line_samples_deformed());
    before_flag = 1;
    EXPECT_EQ(line_coords(), coords_before);
    const std::vector<line_sample>& s = current_line_samples();
    ASSERT_EQ(s.size(), 3u);
    // Along x = 0.5 of the unit square: stress xx from 5 at the bottom edge to 25 at the top.
    EXPECT_DOUBLE_EQ(sample_value(s[0], nodal_stress, 5), 5.0);
    EXPECT_DOUBLE_EQ(sample_value(s[1], nodal_stress, 5), 15.0);
    EXPECT_DOUBLE_EQ(sample_value(s[2], nodal_stress, 5), 25.0);
    // The same line and shape are not sampled again; a new amplification is.
    const unsigned taken = line_sampling_count();
    current_line_samples();
    EXPECT_EQ(line_sampling_count(), taken);
    before_flag = 0;
    current_line_samples();
    EXPECT_EQ(line_sampling_count(), taken + 1);
    amplify_factor = 0.0;
    update_deformed_shape();
    const std::vector<line_sample>& flat = current_line_samples();
    EXPECT_EQ(line_sampling_count(), taken + 2);
    EXPECT_DOUBLE_EQ(sample_value(flat[1], nodal_stress, 5), 15.0);
}
