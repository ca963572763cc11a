// The framing of other shapes (qdrender's amplified pictures) and the
// amplification at which the largest displacement is a tenth of the size.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/auto_amplify.h"
#include "tests/analysis/analysis_fixture.h"
#include "tests/support/support.h"

using namespace analysis_test;
using testsupport::ScratchDir;

namespace {

// Everything frame_shape sets, and what it must leave alone.
std::vector<double> framed()
{
    // The whole view state goes into one vector, so a single comparison covers the frame, both
    // orthographic boxes, the steps and the camera position with its start values.
    return {frame_left, frame_right, frame_bottom, frame_top, frame_size, ortho_left, ortho_right, ortho_bottom,
            ortho_top, ortho_left0, ortho_right0, ortho_bottom0, ortho_top0, step_x, step_y, step_z,
            pos_x, pos_y, pos_z, pos_x0, pos_y0, pos_z0};
}
std::vector<double> untouched()
{
    return {axis_x_max, axis_x_min, axis_y_max, axis_y_min, reference_length, amplify_size, coord_x_min,
            coord_x_max, ux_max, stress_max[0]};
}

}  // namespace

TEST(FrameShape, TheLoadedShapesExtremesGiveQdparametersViewBitForBit)
{
    struct extent {
        double x0, x1, y0, y1;
    };
    // The third last row, {3, 3, 4, 4}, shrinks the plate to a point, so both sides have length
    // zero; the last is 71000 wide but only 0.001 high.
    const extent cases[] = {{0, 10, 0, 5}, {2, 5, 2, 5}, {-5, -2, -5, -2}, {3, 3, 4, 4}, {-0.25, 10, 0, 5},
                            {-1e3, 7e4, 1e-3, 2e-3}};
    for (const extent& c : cases) {
        SCOPED_TRACE(c.x0);
        ScratchDir dir;
        make_plate(4, 2, c.x0, c.x1, c.y0, c.y1);
        ASSERT_EQ(run_qdparameter(), 1);
        const std::vector<double> view = framed(), rest = untouched();
        // Marker values in some of the framed variables make the test fail if frame_shape leaves
        // one of them as qdparameter set it.
        frame_left = frame_size = ortho_top0 = step_z = pos_z0 = pos_x = 12345.0;
        frame_shape(coord_x_min, coord_x_max, coord_y_min, coord_y_max);
        // Vectors of doubles compare with ==, so no rounding difference is tolerated.
        EXPECT_EQ(framed(), view);
        EXPECT_EQ(untouched(), rest);
    }
    // A larger shape moves the camera back and widens the box.
    ScratchDir dir;
    make_plate(4, 2, 0, 10, 0, 5);
    ASSERT_EQ(run_qdparameter(), 1);
    // The height is now 25, larger than the width of 10. The expected frame adds a tenth of it on
    // both sides: -20 - 2.5 = -22.5, and 25 + 2 * 2.5 = 30.
    frame_shape(0, 10, -20, 5);
    EXPECT_EQ(pos_z, pos_z0);
    EXPECT_LT(pos_z0, -14.0);
    EXPECT_EQ(frame_bottom, -22.5);
    EXPECT_EQ(frame_size, 30.0);
    EXPECT_EQ(ortho_left0, -2.0);
    EXPECT_EQ(ortho_right0, 30.0);
}

TEST(AutoAmplification, LargestDisplacementATenthOfTheLargerSide)
{
    struct amplify_case {
        const char* what;
        double x1, y1;          // the plate spans 0..x1 by 0..y1
        double ux, uy;          // displacement of node 3; every other node stays
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Expected is 0.1 * larger side / displacement length: 0.1 * 10 / 5 = 0.2 and 0.1 * 40 / 0.5 =
    // 8. No displacement, or one that is not a number, gives 0.
    const amplify_case cases[] = {
        {"wide plate, a 3-4-5 move", 10, 5, 3, 4, 0.2},
        {"tall plate: its height counts", 2, 40, 0, -0.5, 8.0},
        {"a tiny mode", 10, 5, 1e-9, 0, 1e9},
        {"nothing moves", 10, 5, 0, 0, 0.0},
        {"not a number", 10, 5, nan, 0, 0.0},
    };
    for (const amplify_case& c : cases) {
        SCOPED_TRACE(c.what);
        make_plate(4, 2, 0, c.x1, 0, c.y1);
        for (int i = 0; i < 2 * node_count; ++i) nodal_displacements[i] = 0.0;
        // Entries 6 and 7 are x and y of node 3.
        nodal_displacements[6] = c.ux;
        nodal_displacements[7] = c.uy;
        EXPECT_DOUBLE_EQ(auto_amplification(coords_before, nodal_displacements, node_count), c.expected);
    }
    // With no nodes the answer is 0 too.
    EXPECT_EQ(auto_amplification(coords_before, nodal_displacements, 0), 0.0);
    EXPECT_EQ(auto_amplification_line(2.5),
              " Amplification 2.5: the largest displacement is a tenth of the model's size");
}
