// Real frames under the outline modes, and clicks measured against the frame
// that shows them: the picked node is where GL drew its yellow point.
#include "tests/gl/render_fixture.h"

#include "meshview/outline_filter.h"
#include "meshview/pick.h"

using namespace rendertest;

namespace {

class ExtrasFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl_session();
        ASSERT_TRUE(glutGet(GLUT_INIT_STATE));
    }
    void TearDown() override { reset_view(); }
    void load(const plate& p)
    {
        fill_plate(p);
        reset_view();
        rebuild_lists();
    }
};

frame frame_in(int mode)
{
    outline_mode = mode;
    return draw_frame();
}

std::size_t count_colour(const frame& f, rgb c, int x0 = 0, int x1 = 320)
{
    std::size_t n = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = x0; x < x1; ++x) n += near(f.at(x, y), c, 0);
    return n;
}

TEST_F(ExtrasFrame, CoarseMeshKeepsEveryOutlineAndFineMeshShowsItsColours)
{
    plate coarse;  // 8 x 4 elements of about 25 pixels
    load(coarse);
    const frame all = frame_in(outline_all), visible = frame_in(outline_auto), none = frame_in(outline_none);
    // Every outline kept: the same lines, though "all" draws a shared edge once
    // and the filter each element's own outline, which may end a pixel apart.
    const difference d = compare(visible, all);
    EXPECT_LE(d.differ, 320 * 320 / 1000);
    EXPECT_EQ(d.off_outline, 0);
    EXPECT_GT(count_colour(all, {0, 0, 0}), 1000u);
    EXPECT_EQ(count_colour(none, {0, 0, 0}), 0u);

    plate fine;  // 240 x 120 elements of under 1.5 pixels: today a black square
    fine.nx = 240, fine.ny = 120;
    load(fine);
    const frame dense = frame_in(outline_all), auto_dense = frame_in(outline_auto), bare = frame_in(outline_none);
    std::size_t black = count_colour(dense, {0, 0, 0}), mesh_pixels = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 320; ++x) mesh_pixels += !near(dense.at(x, y), grey_background, 0);
    EXPECT_GT(black, mesh_pixels * 9 / 10);
    EXPECT_EQ(auto_dense.bytes, bare.bytes);  // no element is wide enough for an outline
    EXPECT_EQ(count_colour(auto_dense, {0, 0, 0}), 0u);
    for (int i : {10, 100, 230}) {  // elements of even columns have one band, (i / 2) % 8
        double x, y;
        element_centre(coords_after, element_of(fine, i, 60), x, y);
        EXPECT_TRUE(near(auto_dense.at_model(x, y), band_rgb((i / 2) % 8), 30)) << show(auto_dense.at_model(x, y));
    }

    // Outline-only drawing ignores the mode.
    solid_flag = 0;
    EXPECT_EQ(frame_in(outline_auto).bytes, frame_in(outline_all).bytes);
    EXPECT_EQ(frame_in(outline_none).bytes, frame_in(outline_all).bytes);
}

TEST_F(ExtrasFrame, GradedMeshKeepsOutlinesWhereItIsCoarseOnBothPaths)
{
    plate p;
    p.nx = 120, p.ny = 4;
    load(p);
    // Columns graded along x: hair-thin on the left, wide on the right.
    for (int j = 0; j <= p.ny; ++j)
        for (int i = 0; i <= p.nx; ++i) {
            const int m = node_of(p, i, j);
            const double s = static_cast<double>(i) / p.nx;
            coords_before[2 * m] = p.length * s * s * s;
            coords_after[2 * m] = coords_before[2 * m];
        }
    ++model_generation;
    const frame all = frame_in(outline_all), visible = frame_in(outline_auto);
    // Columns of 6.6 s^2 pixels at s = i / nx: under 2.6 pixels left of a quarter
    // of the length, over 4.5 pixels right of 60 % of it.
    const int left_end = static_cast<int>(project_to_window(0.25 * p.length, 0, 0, 320, 320).x);
    const int right_start = static_cast<int>(project_to_window(0.6 * p.length, 0, 0, 320, 320).x) + 2;
    EXPECT_GT(count_colour(all, {0, 0, 0}, 0, left_end), 200u);
    EXPECT_EQ(count_colour(visible, {0, 0, 0}, 0, left_end), 0u);
    const std::size_t right_all = count_colour(all, {0, 0, 0}, right_start, 320);
    EXPECT_GT(right_all, 200u);
    const double right_visible = static_cast<double>(count_colour(visible, {0, 0, 0}, right_start, 320));
    EXPECT_NEAR(right_visible, static_cast<double>(right_all), right_all / 200.0);  // shared edges once in "all"
    immediate_mesh_path = 1;
    const frame reference = frame_in(outline_auto);
    immediate_mesh_path = 0;
    EXPECT_EQ(reference.bytes, visible.bytes);
    // Both meshes, one plain: each is filtered by its own corners.
    before_flag = 1;
    color_choice = code_stress_xx;
    update_before_plain();
    const frame both = frame_in(outline_auto);
    immediate_mesh_path = 1;
    EXPECT_EQ(frame_in(outline_auto).bytes, both.bytes);
    immediate_mesh_path = 0;
}

// Centre of the yellow pixels of a frame, window pixels from the bottom; false when there are none.
bool yellow_centre(const frame& f, double& x, double& y)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int r = 0; r < f.height; ++r)
        for (int c = 0; c < f.width; ++c)
            if (near(f.at(c, r), {255, 255, 0}, 0)) sx += c + 0.5, sy += r + 0.5, ++n;
    if (n == 0) return false;
    x = sx / n, y = sy / n;
    return true;
}

TEST_F(ExtrasFrame, ClickOnTheDrawnPointPicksItsNodeUnderEveryView)
{
    plate p;
    p.uy = 0.25;
    load(p);
    struct view_case {
        const char* what;
        std::function<void()> set;
    };
    const view_case views[] = {
        {"start view", [] {}},
        {"perspective, rotated about x, y and z", [] { angle_x = 25, angle_y = -30, angle_z = 20; }},
        {"perspective, zoomed in and moved", [] { pos_z += 1, pos_x -= 0.1, pos_y += 0.2, angle_z = 5; }},
        {"orthographic", [] { perspective_flag = 0, pos_x = pos_y = 0; }},
        {"orthographic, zoomed and tilted", [] {
             perspective_flag = 0, pos_x = pos_y = 0, angle_x = -60, angle_y = 5;
             ortho_left *= 0.9, ortho_right *= 0.95, ortho_bottom *= 0.9, ortho_top *= 0.95;
         }},
        {"amplified 8 times, rotated", [] {
             amplify_factor = 8.0, update_deformed_shape(), angle_y = 40;
         }},
        {"undeformed mesh only, orthographic", [] {
             after_flag = 0, before_flag = 1, perspective_flag = 0, pos_x = pos_y = 0, angle_z = 8;
         }},
    };
    const int nodes[] = {node_of(p, 0, 0), node_of(p, 3, 2), node_of(p, p.nx, 0), node_of(p, 5, 3)};
    for (const view_case& v : views) {
        reset_view();
        amplify_factor = 1.0;
        update_deformed_shape();
        pos_x = pos_x0, pos_y = pos_y0, pos_z = pos_z0;
        ortho_left = ortho_left0, ortho_right = ortho_right0, ortho_bottom = ortho_bottom0, ortho_top = ortho_top0;
        color_choice = code_element, ele_choice = -1;  // all blue: yellow is only the mark
        v.set();
        for (int n : nodes) {
            SCOPED_TRACE(std::string(v.what) + ", node " + std::to_string(n));
            picked_node = n, picked_generation = model_generation;
            const frame f = draw_frame();
            double x, y;
            const screen_point s0 = project_point(frame_matrices, shown_coords()[2 * n], shown_coords()[2 * n + 1], 0);
            ASSERT_TRUE(yellow_centre(f, x, y)) << s0.x << "," << s0.y;
            const screen_point s = project_point(frame_matrices, shown_coords()[2 * n], shown_coords()[2 * n + 1], 0);
            EXPECT_NEAR(s.x, x, 0.75);
            EXPECT_NEAR(s.y, y, 0.75);
            // The toolkit's pixel under the point's centre, rows from the top.
            picked_node = -1;
            pick_at(static_cast<int>(x), f.height - 1 - static_cast<int>(y));
            EXPECT_EQ(picked_node, n);
        }
    }
    amplify_factor = 1.0;
    update_deformed_shape();
}

}  // namespace
