// Outline choice, node picking, the animation factor and the keys "l", "t", "Y".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "meshview/animation.h"
#include "meshview/mesh_keys.h"
#include "meshview/outline_filter.h"
#include "meshview/pick.h"
#include "model/model_store.h"
#include "model/source_ids.h"
#include "tests/support/support.h"
#include "tests/meshview/input_fixture.h"

namespace {

// Model x, y land on window pixel x, y: an orthographic box the size of a W x H viewport.
view_matrices pixel_matrices(int w = 320, int h = 320)
{
    view_matrices m;
    for (int i = 0; i < 4; ++i) m.modelview[5 * i] = 1.0;
    m.projection[0] = 2.0 / w, m.projection[5] = 2.0 / h, m.projection[10] = -1.0, m.projection[15] = 1.0;
    m.projection[12] = -1.0, m.projection[13] = -1.0;
    m.viewport[2] = w, m.viewport[3] = h;
    m.valid = true;
    return m;
}

TEST(OutlineFilter, SpanIsTheNarrowestWidthOfTheCorners)
{
    struct span_case {
        const char* what;
        double x[4], y[4];
        double span;
    };
    const double r = std::sqrt(0.5);
    const span_case cases[] = {
        {"10 px square", {0, 10, 10, 0}, {0, 0, 10, 10}, 10.0},
        {"10 x 1 px strip", {0, 10, 10, 0}, {0, 0, 1, 1}, 1.0},
        {"4 px square turned 45 degrees", {0, 4 * r, 0, -4 * r}, {0, 4 * r, 8 * r, 4 * r}, 4.0},
        {"diagonal sliver: wide box, thin element", {0, 20, 21, 1}, {0, 20, 20, 0}, r},
        {"all corners on one pixel", {5, 5, 5, 5}, {7, 7, 7, 7}, 0.0},
        {"corners on one line", {0, 1, 2, 3}, {0, 1, 2, 3}, 0.0},
        {"triangle (two corners together)", {0, 6, 0, 0}, {0, 0, 6, 6}, 6 * r},
    };
    for (const span_case& c : cases) EXPECT_NEAR(screen_span(c.x, c.y), c.span, 1e-9) << c.what;
}

// A graded strip of elements one above the other's right: element k is
// widths[k] pixels wide and 40 pixels high.
struct graded_strip {
    std::vector<double> xy;
    std::vector<int> conn;
    mesh_indices idx;
    explicit graded_strip(const std::vector<double>& widths)
    {
        double x = 10;
        xy = {x, 10, x, 50};
        for (std::size_t k = 0; k < widths.size(); ++k) {
            x += widths[k];
            xy.insert(xy.end(), {x, 10, x, 50});
            const int a = static_cast<int>(2 * k);
            conn.insert(conn.end(), {a, a + 2, a + 3, a + 1});
        }
        build_mesh_indices(conn.data(), static_cast<int>(widths.size()), static_cast<int>(xy.size() / 2), idx);
    }
};

TEST(OutlineFilter, KeepsOutlinesOnlyWhereElementsSpanThreePixels)
{
    const graded_strip g({0.5, 1.0, 2.0, 2.9, 3.0, 5.0, 40.0});
    std::vector<float> window;
    project_nodes(g.xy.data(), static_cast<int>(g.xy.size() / 2), pixel_matrices(), window);
    std::vector<unsigned char> shown;
    select_outlines(g.idx, g.conn.data(), window, shown);
    EXPECT_EQ(shown, (std::vector<unsigned char>{0, 0, 0, 0, 1, 1, 1}));
    std::vector<unsigned> lines;
    shown_outline_indices(g.idx, g.conn.data(), shown, lines);
    // Sides 3-2, 2-1, 1-0, 0-3 of elements 4, 5 and 6 (nodes 8 to 15).
    EXPECT_EQ(lines, (std::vector<unsigned>{9, 11, 11, 10, 10, 8, 8, 9, 11, 13, 13, 12, 12, 10, 10, 11, 13, 15, 15, 14,
                                            14, 12, 12, 13}));

    // Zoomed out four times, only the widest element keeps its outline.
    view_matrices far = pixel_matrices();
    for (int i : {0, 5, 10}) far.modelview[i] = 0.25;
    project_nodes(g.xy.data(), static_cast<int>(g.xy.size() / 2), far, window);
    select_outlines(g.idx, g.conn.data(), window, shown);
    EXPECT_EQ(shown, (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 1}));
}

TEST(OutlineFilter, ElementWithACornerBehindTheEyeKeepsItsOutline)
{
    const graded_strip g({0.01, 0.01});
    view_matrices m = pixel_matrices();
    // Perspective frustum (-1, 1, -1, 1, 1, 100); the eye looks down -z from z = 0.
    for (double& v : m.projection) v = 0.0;
    m.projection[0] = m.projection[5] = 1.0, m.projection[10] = -101.0 / 99.0, m.projection[11] = -1.0;
    m.projection[14] = -200.0 / 99.0;
    m.modelview[14] = -10.0;  // the strip 10 units in front of the eye: tiny on screen
    std::vector<float> window;
    std::vector<double> xy = g.xy;
    project_nodes(xy.data(), static_cast<int>(xy.size() / 2), m, window);
    std::vector<unsigned char> shown;
    select_outlines(g.idx, g.conn.data(), window, shown);
    EXPECT_EQ(shown, (std::vector<unsigned char>{0, 0}));
    m.modelview[14] = 20.0;  // behind the eye: GL clips, the filter leaves it to GL
    project_nodes(xy.data(), static_cast<int>(xy.size() / 2), m, window);
    EXPECT_TRUE(std::isnan(window[0]));
    select_outlines(g.idx, g.conn.data(), window, shown);
    EXPECT_EQ(shown, (std::vector<unsigned char>{1, 1}));
}

// The fixture's unit square, scaled to 100 pixels and moved to (50, 60).
class PickTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        for (int n = 0; n < 4; ++n) {
            before[2 * n] = 50 + 100 * before[2 * n];
            before[2 * n + 1] = 60 + 100 * before[2 * n + 1];
            after[2 * n] = before[2 * n] + 30 * disp[2 * n];  // amplified by 30
            after[2 * n + 1] = before[2 * n + 1] + 30 * disp[2 * n + 1];
        }
        frame_matrices = pixel_matrices();
    }
};

TEST_F(PickTest, NearestNodeWithinTenPixelsOnTheShownMesh)
{
    // Node 2 of the deformed mesh sits at (159, 154).
    ASSERT_EQ(shown_coords(), coords_after);
    struct pick_case {
        double x, y;
        int node;
    };
    const pick_case cases[] = {
        {159, 154, 2}, {159 + 9.9, 154, 2}, {159 + 6, 154 + 8, 2}, {159 + 10.1, 154, -1},
        {56, 54, 0},   {100, 100, -1},      {300, 300, -1},
    };
    for (const pick_case& c : cases)
        EXPECT_EQ(nearest_node(shown_coords(), frame_matrices, c.x, c.y, pick_radius), c.node) << c.x << "," << c.y;

    after_flag = 0;
    before_flag = 1;
    ASSERT_EQ(shown_coords(), coords_before);
    EXPECT_EQ(nearest_node(shown_coords(), frame_matrices, 150, 160, pick_radius), 2);
    before_flag = 0;
    EXPECT_EQ(shown_coords(), nullptr);
    EXPECT_EQ(nearest_node(shown_coords(), frame_matrices, 150, 160, pick_radius), -1);
}

TEST_F(PickTest, OverMeshFollowsTheDrawnTriangles)
{
    // The deformed square: corners (53, 54), (156, 54), (159, 154), (62, 154).
    struct over_case {
        double x, y;
        bool over;
    };
    const over_case cases[] = {{100, 100, true}, {54, 55, true}, {155, 56, true},   {157, 152, true},
                               {40, 100, false}, {160, 100, false}, {57, 150, false}, {110, 53, false}};
    for (const over_case& c : cases) EXPECT_EQ(over_mesh(coords_after, frame_matrices, c.x, c.y), c.over) << c.x << "," << c.y;
    EXPECT_FALSE(over_mesh(nullptr, frame_matrices, 100, 100));
}

TEST_F(PickTest, TiesGoToTheLowerNodeAndLooseNodesAreNotPicked)
{
    // Nodes 1 and 2 of the undeformed mesh on one pixel; node 3 in no element.
    before[4] = before[6] = 150, before[5] = before[7] = 60;
    conn = {0, 1, 2, 0};
    after_flag = 0, before_flag = 1;
    EXPECT_EQ(nearest_node(coords_before, frame_matrices, 150, 61, pick_radius), 1);
    EXPECT_EQ(nearest_node(coords_before, frame_matrices, 50, 160, pick_radius), -1);  // node 3's place
}

TEST_F(PickTest, ClickPrintsTheBlockMarksTheNodeAndBackgroundClears)
{
    for (int k = 0; k < 5; ++k) stress[10 + k] = 100.0 * (k + 1), strain[10 + k] = -0.001 * (k + 1);
    model_generation = 7;
    testing::internal::CaptureStdout();
    // Toolkit rows count from the top of the 320-pixel window: (159, 154) is row 165.
    pick_at(159, 320 - 154 - 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n Picked node 2\n"
              "   coordinates before  x  1.500000e+02  y  1.600000e+02\n"
              "   coordinates after   x  1.503000e+02  y  1.598000e+02\n"
              "   displacement        x  3.000000e-01  y -2.000000e-01\n"
              "   stress  xx  1.000000e+02  yy  2.000000e+02  xy  3.000000e+02  I  4.000000e+02  II  5.000000e+02\n"
              "   strain  xx -1.000000e-03  yy -2.000000e-03  xy -3.000000e-03  I -4.000000e-03  II -5.000000e-03\n");
    EXPECT_EQ(picked_node, 2);
    EXPECT_EQ(picked_generation, 7u);
    EXPECT_EQ(node_choice, -1);  // the highlight and the colouring stay as they were
    EXPECT_EQ(color_choice, code_strain_xx);

    // On the mesh but far from every node: nothing happens.
    testing::internal::CaptureStdout();
    pick_at(100, 320 - 110 - 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(picked_node, 2);
    // On the background: the mark goes, nothing is printed.
    testing::internal::CaptureStdout();
    pick_at(5, 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(picked_node, -1);
}

// A converted CalculiX model: JOB.ids beside the input file puts the
// solver's node number into the first line of the block.
TEST_F(PickTest, ClickBlockNamesTheCalculixNodeOfJobIds)
{
    testsupport::ScratchDir dir;
    const std::string head = "CalculiX ids of job: viewer index, CalculiX id (- for a node added inside an element)\n";
    struct ids_case {
        const char* nodes;  // the node section of job.ids
        const char* read;   // what reading it prints
        const char* first;  // the block's first line
    };
    const ids_case cases[] = {
        {"nodes 4\n0 101\n1 102\n2 230\n3 7\nelements 1\n0 5\n", "", " Picked node 2 (CalculiX node 230)"},
        {"nodes 4\n0 101\n1 102\n2 -\n3 7\n", "", " Picked node 2 (added inside an element, no CalculiX node)"},
        {"nodes 3\n0 101\n1 102\n2 230\n", " job.ids does not fit this model: CalculiX node numbers are not shown\n",
         " Picked node 2"},
        {nullptr, "", " Picked node 2"},
    };
    for (const ids_case& c : cases) {
        std::remove("job.ids");
        if (c.nodes) testsupport::write_file("job.ids", head + c.nodes);
        testing::internal::CaptureStdout();
        read_source_ids("job");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.read);
        testing::internal::CaptureStdout();
        pick_at(159, 320 - 154 - 1);
        const std::string block = testing::internal::GetCapturedStdout();
        EXPECT_EQ(block.substr(0, block.find('\n', 1)), std::string("\n") + c.first) << (c.nodes ? c.nodes : "no file");
    }
    source_node_ids.clear();
}

TEST_F(InputTest, ClicksAreLeftPressesAndReleasesWithinTwoPixels)
{
    struct click_case {
        const char* what;
        int button;
        std::vector<std::pair<int, int>> motion;  // pointer positions while held
        std::pair<int, int> release;
        bool click;
    };
    const click_case cases[] = {
        {"still", drag_left, {}, {100, 100}, true},
        {"jitter of 2 px", drag_left, {{102, 99}, {101, 98}}, {102, 102}, true},
        {"released 3 px away", drag_left, {}, {103, 100}, false},
        {"drag that came back", drag_left, {{110, 100}, {100, 100}}, {100, 100}, false},
        {"right button", drag_right, {}, {100, 100}, false},
        {"middle button", drag_middle, {}, {100, 100}, false},
    };
    for (const click_case& c : cases) {
        click_press(c.button, 100, 100);
        drag_press(c.button, 100, 100);
        for (auto [x, y] : c.motion) click_motion(x, y), drag_motion(x, y);
        drag_release(c.button);
        EXPECT_EQ(click_release(c.button, c.release.first, c.release.second), c.click) << c.what;
    }
    // A left press during a right drag is no click, and the drag goes on.
    click_press(drag_right, 10, 10);
    drag_press(drag_right, 10, 10);
    click_press(drag_left, 50, 50);
    drag_press(drag_left, 50, 50);
    drag_release(drag_left);
    EXPECT_FALSE(click_release(drag_left, 50, 50));
    EXPECT_EQ(mouse_button, drag_right);
}

TEST(Animation, FactorFollowsTheClock)
{
    const double T = animation_period;
    struct factor_case {
        double t;
        bool modal;
        double factor;
    };
    const factor_case cases[] = {
        {0, true, 0},          {T / 4, true, 5},      {T / 2, true, 0},   {3 * T / 4, true, -5},
        {T + T / 4, true, 5},  {0, false, 0},         {T / 4, false, 2.5}, {T / 2, false, 5},
        {3 * T / 4, false, 2.5}, {T, false, 0},
    };
    for (const factor_case& c : cases)
        EXPECT_NEAR(animation_factor(5.0, c.t, c.modal), c.factor, 1e-12) << c.t << (c.modal ? " modal" : " static");
}

TEST_F(InputTest, AnimationKeyMovesTheShapeAndStopRestoresIt)
{
    amplify_factor = 2.0;
    update_deformed_shape();
    const std::vector<double> still = after;
    after_flag = 0;
    key_outcome out = apply_key('t');
    EXPECT_TRUE(out.animate);
    EXPECT_EQ(animation_flag, 1);
    EXPECT_EQ(after_flag, 1);  // the motion is the deformed mesh's
    const unsigned token = animation_token;
    EXPECT_TRUE(animation_changed(100.0));
    EXPECT_EQ(animation_token, token + 1);
    EXPECT_EQ(after, before);  // a static result starts from the undeformed shape
    animation_step(100.0 + animation_period / 2);
    EXPECT_EQ(after, still);  // half a cycle on: the full amplification
    chosen_mode = 1;
    animation_step(100.0 + animation_period * 0.75);  // a mode at three quarters: swung the other way
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(after[i], before[i] - 2.0 * disp[i], 1e-12);
    EXPECT_EQ(amplify_factor, 2.0);
    EXPECT_EQ(tails[0], after[4] - vectors[0]);  // the arrows follow the moving node

    out = apply_key('t');
    EXPECT_TRUE(out.animate);
    EXPECT_EQ(animation_flag, 0);
    EXPECT_FALSE(animation_changed(101.0));
    EXPECT_EQ(after, still);

    post_flag = 0;
    out = apply_key('t');  // nothing to move without a post file
    EXPECT_FALSE(out.animate);
    EXPECT_EQ(animation_flag, 0);
}

TEST_F(InputTest, OutlineKeyCyclesAndShiftYAsksForThePng)
{
    const int modes[] = {outline_auto, outline_none, outline_all, outline_auto};
    for (int want : modes) {
        const key_outcome out = apply_key('l');
        EXPECT_EQ(outline_mode, want);
        EXPECT_FALSE(out.capture || out.capture_png || out.reshape);
    }
    EXPECT_EQ(solid_flag, 1);
    const key_outcome png = apply_key('Y');
    EXPECT_TRUE(png.capture_png);
    EXPECT_FALSE(png.capture);
    reset_view_state();
    EXPECT_EQ(outline_mode, outline_all);
    EXPECT_EQ(picked_node, -1);
    EXPECT_EQ(animation_flag, 0);
}

}  // namespace
