// Real frames of the mesh window: colours at pixels computed from the projection.
#include "tests/gl/render_fixture.h"

using namespace rendertest;

namespace {

class MeshFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl_session();
        ASSERT_TRUE(glutGet(GLUT_INIT_STATE));
    }
    void load(const plate& p)
    {
        fill_plate(p);
        reset_view();
        rebuild_lists();
    }
    plate p;
};

TEST_F(MeshFrame, BackgroundIsGreyAndResultBandsColourTheDeformedMesh)
{
    load(p);
    struct code_case {
        int code;
        std::function<int(int column, int row)> band;  // band of a uniform element
    };
    const code_case cases[] = {
        {code_strain_xx, [](int i, int) { return (i / 2) % 8; }},
        {code_strain_1, [](int i, int) { return (i / 2 + 3) % 8; }},
        {code_stress_yy, [](int i, int) { return ((7 - i / 2 - 1) % 8 + 8) % 8; }},
        {code_disp_x, [](int i, int) { return (i / 2) % 8; }},
    };
    for (const code_case& c : cases) {
        color_choice = c.code;
        const frame f = draw_frame();
        SCOPED_TRACE("code " + std::to_string(c.code));
        EXPECT_TRUE(near(f.at(2, 2), grey_background)) << show(f.at(2, 2));
        EXPECT_TRUE(near(f.at(317, 317), grey_background));
        // Elements between node columns 2k and 2k+1 have one band at all corners.
        for (int i = 0; i < p.nx; i += 2)
            for (int j = 0; j < p.ny; ++j) {
                double x, y;
                element_centre(coords_after, element_of(p, i, j), x, y);
                const rgb seen = f.at_model(x, y);
                EXPECT_TRUE(near(seen, band_rgb(c.band(i, j)))) << "element " << i << "," << j << " " << show(seen);
            }
    }
}

TEST_F(MeshFrame, DisplacementYBandsFollowTheRows)
{
    p.nx = 4, p.ny = 4, p.length = 4, p.height = 4;
    load(p);
    color_choice = code_disp_y;
    const frame f = draw_frame();
    // Uy band j at node row j: the element between rows 1 and 2 blends band 1 into band 2.
    double x, y;
    element_centre(coords_after, element_of(p, 1, 1), x, y);
    const rgb low = f.at_model(x, 1.1), high = f.at_model(x, 1.9);
    EXPECT_TRUE(near(low, band_rgb(1), 30)) << show(low);
    EXPECT_TRUE(near(high, band_rgb(2), 30)) << show(high);
    EXPECT_FALSE(near(low, high, 10));
}


TEST_F(MeshFrame, BothMeshesUnderAPostFileShowResultsAndAMagentaUndeformedMesh)
{
    p.nx = 4, p.ny = 2, p.length = 4, p.height = 2, p.uy = 3.0;  // the deformed shape lies 3 units higher
    load(p);
    after_flag = before_flag = 1;
    color_choice = code_stress_xx;
    update_before_plain();
    ASSERT_EQ(before_plain_flag, 1);
    const frame f = draw_frame();
    double x, y;
    element_centre(coords_after, element_of(p, 0, 0), x, y);
    EXPECT_TRUE(near(f.at_model(x, y), band_rgb(7))) << show(f.at_model(x, y));
    element_centre(coords_before, element_of(p, 0, 0), x, y);
    EXPECT_TRUE(near(f.at_model(x, y), band_rgb(8))) << show(f.at_model(x, y));
    // Outlines: black on the deformed mesh; the undeformed one's is black too while filled.
    EXPECT_TRUE(near(f.at_model(2.0, 4.0), {0, 0, 0})) << show(f.at_model(2.0, 4.0));
    EXPECT_TRUE(near(f.at_model(2.0, 1.0), {0, 0, 0})) << show(f.at_model(2.0, 1.0));

    solid_flag = 0;  // outlines only: black deformed, blue undeformed, background inside
    const frame o = draw_frame();
    EXPECT_TRUE(near(o.at_model(2.0, 4.0), {0, 0, 0})) << show(o.at_model(2.0, 4.0));
    EXPECT_TRUE(near(o.at_model(2.0, 1.0), {0, 0, 255})) << show(o.at_model(2.0, 1.0));
    EXPECT_TRUE(near(o.at_model(0.5, 0.5), grey_background)) << show(o.at_model(0.5, 0.5));
    EXPECT_TRUE(near(o.at_model(0.5, 3.5), grey_background));
}

TEST_F(MeshFrame, FlagsForAMissingMeshAreClearedByTheFrame)
{
    p.post = false;
    load(p);
    after_flag = 1;  // "a" without a post file
    color_choice = code_stress_xx;
    update_before_plain();
    const frame f = draw_frame();
    EXPECT_EQ(after_flag, 0);
    EXPECT_EQ(before_flag, 1);
    double x, y;
    element_centre(coords_before, element_of(p, 0, 0), x, y);
    // Without a post file stress xx colours the undeformed mesh.
    EXPECT_TRUE(near(f.at_model(x, y), band_rgb(7))) << show(f.at_model(x, y));
}

TEST_F(MeshFrame, HighlightsOfMaterialElementAndNode)
{
    load(p);
    struct highlight_case {
        int code, matl, ele;
        std::function<bool(int e)> red;
    };
    const int chosen = element_of(p, 2, 1);
    const highlight_case cases[] = {
        {code_material, 1, -1, [&](int e) { return e % p.nx >= p.nx / 2; }},
        {code_material, 5, -1, [](int) { return false; }},  // a material no element has
        {code_element, -1, chosen, [&](int e) { return e == chosen; }},
        {code_element, -1, -1, [](int) { return false; }},
        {code_element, -1, 1 << 30, [](int) { return false; }},
        {code_node, -1, -1, [](int) { return false; }},
    };
    for (const highlight_case& c : cases) {
        color_choice = c.code, matl_choice = c.matl, ele_choice = c.ele;
        const frame f = draw_frame();
        SCOPED_TRACE("code " + std::to_string(c.code));
        for (int e = 0; e < element_count; ++e) {
            double x, y;
            element_centre(coords_after, e, x, y);
            EXPECT_TRUE(near(f.at_model(x, y), band_rgb(c.red(e) ? 7 : 0))) << e << " " << show(f.at_model(x, y));
        }
    }
    color_choice = code_node;
    node_choice = node_of(p, 3, 2);
    const int m = node_choice;
    frame f = draw_frame();
    EXPECT_TRUE(near(f.at_model(coords_after[2 * m], coords_after[2 * m + 1], 3, 3), {255, 255, 0}));
    EXPECT_TRUE(near(f.at_model(coords_after[2 * m], coords_after[2 * m + 1], -3, -3), {255, 255, 0}));
    for (int bad : {-1, node_count, 1 << 30}) {  // no such node: no point, and nothing read
        node_choice = bad;
        f = draw_frame();
        EXPECT_TRUE(near(f.at_model(coords_after[2 * m], coords_after[2 * m + 1], 3, 3), band_rgb(0)));
    }
    lit_flag = 1;  // lit mode shows no node point
    node_choice = m;
    f = draw_frame();
    EXPECT_FALSE(near(f.at_model(coords_after[2 * m], coords_after[2 * m + 1], 3, 3), {255, 255, 0}, 40));
    lit_flag = 0;
}

TEST_F(MeshFrame, LitModeHasNoResultColours)
{
    load(p);
    lit_flag = 1;
    for (int code : {code_strain_xx, code_material}) {
        color_choice = code, matl_choice = 1;
        const frame f = draw_frame();
        // Every element the same lit cyan, whatever its band: diffuse (0.5, 1, 1) under the light.
        for (int e = 0; e < element_count; ++e) {
            double x, y;
            element_centre(coords_after, e, x, y);
            const rgb c = f.at_model(x, y);
            EXPECT_GT(c.g, 235) << show(c);
            EXPECT_GT(c.b, 235) << show(c);
            EXPECT_TRUE(c.r > 110 && c.r < 170) << show(c);
        }
    }
    lit_flag = 0;
    EXPECT_TRUE(near(draw_frame().at(2, 2), grey_background));
}

// The lit colour of the mesh is the same in every lit frame: the markers of
// the deformed mesh, which set their own material, leave it as it was, and
// switching them off again restores nothing because nothing changed.
TEST_F(MeshFrame, LitColourDoesNotDependOnTheMarkersDrawnBefore)
{
    load(p);
    lit_flag = 1;
    double x, y;
    element_centre(coords_after, 5, x, y);
    const rgb first = draw_frame().at_model(x, y);
    EXPECT_TRUE(first.r > 110 && first.r < 170 && first.g > 235 && first.b > 235) << show(first);
    for (int* flag : {&applied_disp_flag, &applied_force_flag, &axes_flag}) {
        *flag = 1;
        const frame with_markers = draw_frame();
        EXPECT_TRUE(near(with_markers.at_model(x, y), first, 0)) << show(with_markers.at_model(x, y));
        *flag = 0;
        const rgb after = draw_frame().at_model(x, y);
        EXPECT_TRUE(near(after, first, 0)) << show(after) << " after " << show(first);
    }
    lit_flag = 0;
}

TEST_F(MeshFrame, AxesAndMarkersOnEachMesh)
{
    p.nx = 4, p.ny = 2, p.length = 4, p.height = 2, p.uy = 3.0;
    load(p);
    axes_flag = 1;
    const frame a = draw_frame();
    if (std::getenv("RENDER_TEST_DUMP")) screen_dump(320, 320);
    EXPECT_TRUE(near(a.at_model(-0.5, 0.0), {255, 255, 255})) << show(a.at_model(-0.5, 0.0));  // x axis
    EXPECT_TRUE(near(a.at_model(0.0, -0.25), {191, 191, 191})) << show(a.at_model(0.0, -0.25));  // y axis
    axes_flag = 0;
    EXPECT_TRUE(near(draw_frame().at_model(-0.5, 0.0), grey_background));

    applied_disp_flag = applied_force_flag = 1;
    for (int shown = 0; shown < 2; ++shown) {
        after_flag = shown == 0, before_flag = shown == 1;
        const double* xy = shown == 0 ? coords_after : coords_before;
        SCOPED_TRACE(shown == 0 ? "deformed" : "undeformed");
        const frame f = draw_frame();
        const int fixed = prescribed_nodes[0], loaded = force_nodes[0];
        // Points of 8 pixels: the quarter outside the mesh stays visible.
        EXPECT_TRUE(near(f.at_model(xy[2 * fixed], xy[2 * fixed + 1], -2, -2), {0, 0, 255}))
            << show(f.at_model(xy[2 * fixed], xy[2 * fixed + 1], -2, -2));
        EXPECT_TRUE(near(f.at_model(xy[2 * loaded], xy[2 * loaded + 1], 2, 2), {255, 0, 0}))
            << show(f.at_model(xy[2 * loaded], xy[2 * loaded + 1], 2, 2));
        // The arrow ends at its node, coming from the left; the white mark leaves the fixed node to the left.
        EXPECT_TRUE(near(f.at_model(xy[2 * loaded] - 2 * reference_length, xy[2 * loaded + 1] + 0.02), {255, 255, 255}, 4))
            << show(f.at_model(xy[2 * loaded] - 2 * reference_length, xy[2 * loaded + 1] + 0.02));
        EXPECT_TRUE(near(f.at_model(xy[2 * fixed] - 0.7 * reference_length, xy[2 * fixed + 1]), {255, 255, 255}, 4));
        // The other mesh's markers are not drawn.
        const double* other = shown == 0 ? coords_before : coords_after;
        EXPECT_TRUE(near(f.at_model(other[2 * loaded], other[2 * loaded + 1], 2, 2), grey_background));
    }
}

TEST_F(MeshFrame, PerspectiveAndOrthographicFraming)
{
    load(p);
    color_choice = code_element, ele_choice = -1;
    for (int persp : {1, 0}) {
        perspective_flag = persp;
        // Orthographic mode views the box with the model untranslated, as "p" leaves it.
        pos_x = persp ? pos_x0 : 0.0, pos_y = persp ? pos_y0 : 0.0;
        const frame f = draw_frame();
        SCOPED_TRACE(persp ? "perspective" : "orthographic");
        for (int corner : {node_of(p, 0, 0), node_of(p, p.nx, p.ny)}) {
            const double x = coords_after[2 * corner], y = coords_after[2 * corner + 1];
            const int s = corner == 0 ? 1 : -1;  // towards the inside of the mesh
            EXPECT_TRUE(near(f.at_model(x, y, 5 * s, 5 * s), band_rgb(0))) << show(f.at_model(x, y, 5 * s, 5 * s));
            EXPECT_TRUE(near(f.at_model(x, y, -4 * s, -4 * s), grey_background));
        }
    }
    // A box widened to the left moves the mesh to the right; perspective ignores the box.
    const window_point before = project_to_window(0.0, 0.0, 0.0, 320, 320);
    ortho_left = ortho_left0 - 3.0;
    const frame shifted = draw_frame();
    const window_point after = project_to_window(0.0, 0.0, 0.0, 320, 320);
    EXPECT_GT(after.x, before.x + 20);
    EXPECT_TRUE(near(shifted.at_model(0.0, 0.0, 5, 5), band_rgb(0)));
    EXPECT_TRUE(near(shifted.at(int(before.x) + 5, int(before.y) - 3), grey_background));
    perspective_flag = 1;
    pos_x = pos_x0, pos_y = pos_y0;
    const frame persp = draw_frame();
    EXPECT_TRUE(near(persp.at_model(0.0, 0.0, 5, 5), band_rgb(0)));
    ortho_left = ortho_left0;
}

}  // namespace
