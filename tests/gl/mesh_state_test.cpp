// What the mesh window hands to GL, read back from GL itself: the state that
// mesh_init and mesh_reshape leave, and, through feedback mode, every vertex,
// colour and primitive of the elements and markers in the order they are sent.
#include "tests/gl/render_fixture.h"

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace rendertest;

namespace {

// The mesh window current, whatever window an earlier test left current.
void mesh_window_current()
{
    gl_session();
    if (mesh_window != 0) glutSetWindow(mesh_window);
}

// ------------------------------------------------------------ GL state

std::vector<float> get_floats(GLenum what, int count)
{
    std::vector<float> v(count);
    glGetFloatv(what, v.data());
    return v;
}

std::vector<double> get_doubles(GLenum what, int count)
{
    std::vector<double> v(count);
    glGetDoublev(what, v.data());
    return v;
}

int get_int(GLenum what)
{
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

void expect_matrix(const std::vector<double>& m, const double (&want)[16], const std::string& what)
{
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], want[i], 1e-6 * std::fmax(1.0, std::fabs(want[i]))) << what << " [" << i << "]";
}

TEST(MeshGlState, InitSetsLightDepthBackgroundAndShading)
{
    mesh_window_current();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (int lit : {0, 1}) {
        SCOPED_TRACE(lit ? "lit" : "colour");
        lit_flag = lit;
        mesh_init();
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
        // Given under the identity: the stored position is the one set, w = 0 for a directional light.
        std::vector<float> position(4);
        glGetLightfv(GL_LIGHT0, GL_POSITION, position.data());
        EXPECT_EQ(position, (std::vector<float>{1.0f, 1.0f, -6.0f, 0.0f}));
        EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_LEQUAL);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(get_floats(GL_COLOR_CLEAR_VALUE, 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f}));
        EXPECT_EQ(get_int(GL_SHADE_MODEL), lit ? GL_FLAT : GL_SMOOTH);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING), lit ? GL_TRUE : GL_FALSE);
        if (lit) {
            std::vector<float> specular(4), shininess(1);
            glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular.data());
            glGetMaterialfv(GL_FRONT, GL_SHININESS, shininess.data());
            EXPECT_EQ(specular, (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
            EXPECT_EQ(shininess[0], 50.0f);
        }
    }
    lit_flag = 0;
    mesh_init();
}

TEST(MeshGlState, ReshapeLoadsTheFrustumOrTheBoxAndLeavesTheModelView)
{
    mesh_window_current();
    const double n = 2.0, f = 1000.0;
    perspective_flag = 1;
    ortho_left = -3.0, ortho_right = 5.0, ortho_bottom = -1.0, ortho_top = 7.0, ortho_near = 0.5;

    // A 640 x 320 window: the frustum (-2, 2, -1, 1, 2, 1000).
    glMatrixMode(GL_PROJECTION);
    mesh_reshape(640, 320);
    EXPECT_EQ(mesh_width, 640);
    EXPECT_EQ(mesh_height, 320);
    EXPECT_EQ(get_floats(GL_VIEWPORT, 4), (std::vector<float>{0, 0, 640, 320}));
    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
    const double frustum[16] = {2 * n / 4.0, 0, 0, 0, 0, 2 * n / 2.0, 0, 0, 0, 0, -(f + n) / (f - n), -1,
                                0, 0, -2 * f * n / (f - n), 0};
    expect_matrix(get_doubles(GL_PROJECTION_MATRIX, 16), frustum, "frustum 640 x 320");
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expect_matrix(get_doubles(GL_MODELVIEW_MATRIX, 16), identity, "model-view");

    // Orthographic: the box with the far plane fixed at 1000.
    perspective_flag = 0;
    mesh_reshape(320, 320);
    const double l = ortho_left, r = ortho_right, b = ortho_bottom, t = ortho_top, zn = ortho_near;
    const double box[16] = {2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -2 / (f - zn), 0,
                            -(r + l) / (r - l), -(t + b) / (t - b), -(f + zn) / (f - zn), 1};
    expect_matrix(get_doubles(GL_PROJECTION_MATRIX, 16), box, "orthographic box");

    // Back to perspective: the same frustum as before, whatever the box.
    perspective_flag = 1;
    mesh_reshape(640, 320);
    expect_matrix(get_doubles(GL_PROJECTION_MATRIX, 16), frustum, "frustum again");

    // A minimised window (height 0) gives a finite frustum and no GL error.
    mesh_reshape(320, 0);
    for (double v : get_doubles(GL_PROJECTION_MATRIX, 16)) EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    mesh_reshape(320, 320);
}

// ------------------------------------------------------------ feedback

struct vertex {
    double x, y, z;
    float r, g, b;
};
enum class kind { point, line, polygon };
struct primitive {
    kind k;
    std::vector<vertex> v;
};

// Runs `draw` in feedback mode under identity matrices and a 320 x 320
// viewport, so the reported window coordinates turn straight back into
// model coordinates (all of them must lie inside -1 .. 1).
std::vector<primitive> feedback(const std::function<void()>& draw)
{
    static std::vector<GLfloat> buffer(1 << 16);
    glViewport(0, 0, 320, 320);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<primitive> out;
    EXPECT_GE(used, 0) << "feedback buffer overflow";
    auto take = [&](GLint& i) {
        vertex v{buffer[i] / 160.0 - 1.0, buffer[i + 1] / 160.0 - 1.0, 2.0 * buffer[i + 2] - 1.0, buffer[i + 3],
                 buffer[i + 4], buffer[i + 5]};
        i += 7;
        return v;
    };
    for (GLint i = 0; i < used;) {
        const GLint token = static_cast<GLint>(buffer[i++]);
        if (token == GL_POINT_TOKEN) {
            out.push_back({kind::point, {take(i)}});
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            primitive p{kind::line, {}};
            p.v.push_back(take(i));
            p.v.push_back(take(i));
            out.push_back(p);
        } else if (token == GL_POLYGON_TOKEN) {
            const int count = static_cast<int>(buffer[i++]);
            primitive p{kind::polygon, {}};
            for (int c = 0; c < count; ++c) p.v.push_back(take(i));
            out.push_back(p);
        } else {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return out;
}

struct want_vertex {
    double x, y, z;
    const float* colour;
};
struct want_primitive {
    kind k;
    std::vector<want_vertex> v;
};

const char* kind_name(kind k) { return k == kind::point ? "point" : k == kind::line ? "line" : "polygon"; }

void expect_primitives(const std::vector<primitive>& got, const std::vector<want_primitive>& want,
                       const std::string& what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t p = 0; p < want.size(); ++p) {
        SCOPED_TRACE(what + ", primitive " + std::to_string(p) + " (" + kind_name(want[p].k) + ")");
        ASSERT_EQ(static_cast<int>(got[p].k), static_cast<int>(want[p].k));
        ASSERT_EQ(got[p].v.size(), want[p].v.size());
        for (std::size_t i = 0; i < want[p].v.size(); ++i) {
            const vertex& g = got[p].v[i];
            const want_vertex& w = want[p].v[i];
            EXPECT_NEAR(g.x, w.x, 1e-4) << "vertex " << i;
            EXPECT_NEAR(g.y, w.y, 1e-4) << "vertex " << i;
            EXPECT_NEAR(g.z, w.z, 1e-4) << "vertex " << i;
            EXPECT_NEAR(g.r, w.colour[0], 1e-3) << "vertex " << i;
            EXPECT_NEAR(g.g, w.colour[1], 1e-3) << "vertex " << i;
            EXPECT_NEAR(g.b, w.colour[2], 1e-3) << "vertex " << i;
        }
    }
}

class MeshFeedback : public ::testing::Test {
protected:
    void SetUp() override
    {
        mesh_window_current();
        // Two elements side by side; the deformed mesh 0.6 below the undeformed one.
        p.nx = 2, p.ny = 1, p.length = 0.8, p.height = 0.5, p.uy = -0.6;
        fill_plate(p);
        reset_view();
        rebuild_lists();
        lit_flag = 0;
        mesh_init();
        // Every corner gets the band of its node, as the bands are made, and node m has band m:
        // each corner of an element shows in its own colour.
        for (int e = 0; e < 2; ++e)
            for (int j = 0; j < 4; ++j) element_strain_bands[20 * e + 5 * j] = connectivity[4 * e + j];
    }
    void TearDown() override
    {
        immediate_mesh_path = 0;
        reset_view();
        mesh_reshape(320, 320);
    }

    want_vertex at(const double* xy, int e, int j, const float* colour) const
    {
        const int m = connectivity[4 * e + j];
        return {xy[2 * m], xy[2 * m + 1], 0.0, colour};
    }
    // The two triangles (0, 3, 1) and (2, 1, 3) of element e, corners coloured by `colour(j)`.
    void triangles(std::vector<want_primitive>& out, const double* xy, int e,
                   const std::function<const float*(int)>& colour) const
    {
        for (const std::array<int, 3>& t : {std::array<int, 3>{0, 3, 1}, std::array<int, 3>{2, 1, 3}}) {
            want_primitive w{kind::polygon, {}};
            for (int j : t) w.v.push_back(at(xy, e, j, colour(j)));
            out.push_back(w);
        }
    }
    // The seven edges of the two elements, the shared one once, with each
    // straight run (the rows 0-1-2 and 3-4-5) as one line: in the order of
    // their first edges (by smaller node, then the other), from that end.
    void edges_once(std::vector<want_primitive>& out, const double* xy, const float* colour) const
    {
        const int pairs[5][2] = {{0, 2}, {0, 3}, {1, 4}, {2, 5}, {3, 5}};
        for (const auto& [a, b] : pairs)
            out.push_back({kind::line, {{xy[2 * a], xy[2 * a + 1], 0.0, colour}, {xy[2 * b], xy[2 * b + 1], 0.0, colour}}});
    }
    // The closed outline 3, 2, 1, 0 of element e.
    void outline(std::vector<want_primitive>& out, const double* xy, int e, const float* colour) const
    {
        const int order[5] = {3, 2, 1, 0, 3};
        for (int s = 0; s < 4; ++s) out.push_back({kind::line, {at(xy, e, order[s], colour), at(xy, e, order[s + 1], colour)}});
    }
    plate p;
};

// The meshes, corner order and colours: the reference sends every element's
// triangles and outline in turn, the arrays all triangles of a mesh and then
// each of its edges once, straight runs joined.
TEST_F(MeshFeedback, ElementsOfBothMeshesInTheirOrderWithCornerColours)
{
    after_flag = before_flag = 1;
    color_choice = code_strain_xx;
    update_before_plain();  // a result code under a post file: the undeformed mesh plain
    ASSERT_EQ(before_plain_flag, 1);
    auto band = [](int e) { return [e](int j) { return band_colors[connectivity[4 * e + j]]; }; };
    auto magenta = [](int) { return band_colors[8]; };

    std::vector<want_primitive> by_element;
    for (int e = 0; e < 2; ++e) {
        triangles(by_element, coords_after, e, band(e));
        outline(by_element, coords_after, e, black_color);
        triangles(by_element, coords_before, e, magenta);
        outline(by_element, coords_before, e, black_color);
    }
    immediate_mesh_path = 1;
    expect_primitives(feedback(draw_mesh_bands), by_element, "element by element");

    std::vector<want_primitive> by_mesh;
    for (int e = 0; e < 2; ++e) triangles(by_mesh, coords_after, e, band(e));
    edges_once(by_mesh, coords_after, black_color);
    for (int e = 0; e < 2; ++e) triangles(by_mesh, coords_before, e, magenta);
    edges_once(by_mesh, coords_before, black_color);
    immediate_mesh_path = 0;
    expect_primitives(feedback(draw_mesh_bands), by_mesh, "vertex arrays");

    // Outlines only: black on the deformed mesh, blue on the undeformed one.
    solid_flag = 0;
    for (int path : {1, 0}) {
        immediate_mesh_path = path;
        std::vector<want_primitive> lines;
        if (path == 1) {
            for (int e = 0; e < 2; ++e) {
                outline(lines, coords_after, e, black_color);
                outline(lines, coords_before, e, blue_color);
            }
        } else {
            edges_once(lines, coords_after, black_color);
            edges_once(lines, coords_before, blue_color);
        }
        expect_primitives(feedback(draw_mesh_bands), lines, path ? "outlines, element by element" : "outlines, arrays");
    }
}

// The node highlight: all elements blue, then a yellow point at the node on
// each drawn mesh, deformed first; no point for a node that does not exist.
TEST_F(MeshFeedback, NodePointAfterTheElementsOnEachMesh)
{
    after_flag = before_flag = 1;
    color_choice = code_node;
    update_before_plain();
    const int m = 4;
    for (int path : {1, 0}) {
        immediate_mesh_path = path;
        node_choice = m;
        std::vector<primitive> got = feedback(draw_mesh_bands);
        EXPECT_EQ(get_floats(GL_POINT_SIZE, 1)[0], 8.0f);
        // Two meshes of two elements, each two triangles and four outline segments (five
        // lines in all in the arrays: seven edges, the rows joined), then the points.
        const std::size_t mesh_primitives = path == 1 ? 2u * 2u * 6u : 2u * (4u + 5u);
        ASSERT_EQ(got.size(), mesh_primitives + 2u);
        for (std::size_t i = 0; i + 2 < got.size(); ++i)
            if (got[i].k == kind::polygon)
                for (const vertex& v : got[i].v) {
                    EXPECT_NEAR(v.r, 0.0f, 1e-3) << "all elements blue";
                    EXPECT_NEAR(v.b, 1.0f, 1e-3) << "all elements blue";
                }
        std::vector<primitive> points(got.end() - 2, got.end());
        expect_primitives(points,
                          {{kind::point, {{coords_after[2 * m], coords_after[2 * m + 1], 0.0, yellow_color}}},
                           {kind::point, {{coords_before[2 * m], coords_before[2 * m + 1], 0.0, yellow_color}}}},
                          path ? "node point, element by element" : "node point, arrays");
        for (int bad : {-1, node_count}) {
            node_choice = bad;
            got = feedback(draw_mesh_bands);
            EXPECT_EQ(got.size(), mesh_primitives) << "node " << bad;
        }
    }
}

// The axes list: three axis lines, the ticks, and the letters X, Y and Z,
// each in its colour; it sets point size 4 and no line width, and leaves the
// lighting attributes as it found them.
TEST_F(MeshFeedback, AxesListGeometryAndColours)
{
    const double L = 0.1;
    reference_length = L;
    axis_x_max = 0.5, axis_x_min = -0.3, axis_y_max = 0.4, axis_y_min = -0.2;
    axis_z_max = L, axis_z_min = -L;
    tick_spacing = 0.25;
    tick_x_start = -0.25, tick_x_range = 0.75;  // three x ticks
    tick_y_start = 0.0, tick_y_range = 0.6;     // two y ticks: 0.6 / 0.25 truncates to 2
    const GLuint list = glGenLists(1);
    build_axes_list(list);

    const float probe[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, probe);
    glLineWidth(3.0f);
    const std::vector<primitive> got = feedback([list] { glCallList(list); });
    EXPECT_EQ(get_floats(GL_LINE_WIDTH, 1)[0], 3.0f);
    EXPECT_EQ(get_floats(GL_POINT_SIZE, 1)[0], 4.0f);
    std::vector<float> ambient(4);
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient.data());
    EXPECT_EQ(ambient, std::vector<float>(probe, probe + 4));
    glDeleteLists(list, 1);

    const float* w = white_color;
    const float* g = grey_color;
    const float* k = black_color;
    const double xa = 0.5 + 1.5 * L, xb = xa + L;  // letter X
    const double ya = 0.4 + 1.5 * L, h = 0.5 * L;  // letter Y
    const double za = L + 1.5 * L, zb = za + L;    // letter Z
    const std::vector<want_primitive> want = {
        {kind::line, {{0.5, 0, 0, w}, {-0.3, 0, 0, w}}},
        {kind::line, {{0, 0.4, 0, g}, {0, -0.2, 0, g}}},
        {kind::line, {{0, 0, L, k}, {0, 0, -L, k}}},
        {kind::point, {{-0.25, 0, 0, k}}},
        {kind::point, {{0.0, 0, 0, k}}},
        {kind::point, {{0.25, 0, 0, k}}},
        {kind::point, {{0, 0.0, 0, k}}},
        {kind::point, {{0, 0.25, 0, k}}},
        {kind::line, {{xb, 0, 0, w}, {xa, 0, L, w}}},
        {kind::line, {{xa, 0, 0, w}, {xb, 0, L, w}}},
        {kind::line, {{0, ya, 0, g}, {0, ya + h, 0, g}}},
        {kind::line, {{0, ya + h, 0, g}, {h, ya + L, 0, g}}},
        {kind::line, {{0, ya + h, 0, g}, {-h, ya + L, 0, g}}},
        {kind::line, {{0, 0, za, k}, {L, 0, za, k}}},
        {kind::line, {{L, 0, za, k}, {0, 0, zb, k}}},
        {kind::line, {{0, 0, zb, k}, {L, 0, zb, k}}},
    };
    expect_primitives(got, want, "axes list");
}

// Prescribed displacements and forces: the immediate drawers and the lists
// send the same marks; the drawers leave the marker material set, the lists
// restore the lighting attributes.
TEST_F(MeshFeedback, PrescribedMarksAndForceArrows)
{
    const double L = 0.1;
    reference_length = L;
    const double* xy = coords_before;
    const int fixed = prescribed_nodes[0], right = prescribed_nodes[2], loaded = force_nodes[0];
    ASSERT_EQ(prescribed_nodes[1], fixed);  // the lower-left node has both, the lower-right one x only
    force_arrow_tails[0] = xy[2 * loaded] - 0.3;
    force_arrow_tails[1] = xy[2 * loaded + 1] - 0.2;
    auto node_at = [&](int m, const float* c) { return want_vertex{xy[2 * m], xy[2 * m + 1], 0.0, c}; };
    auto shifted = [&](int m, double dx, double dy, const float* c) {
        return want_vertex{xy[2 * m] + dx, xy[2 * m + 1] + dy, 0.0, c};
    };
    const std::vector<want_primitive> marks = {
        {kind::line, {node_at(fixed, white_color), shifted(fixed, -L, 0, white_color)}},
        {kind::line, {node_at(right, white_color), shifted(right, -L, 0, white_color)}},
        {kind::line, {node_at(fixed, grey_color), shifted(fixed, 0, -L, grey_color)}},
        {kind::point, {node_at(fixed, blue_color)}},
        {kind::point, {node_at(right, blue_color)}},
        {kind::point, {node_at(fixed, blue_color)}},
    };
    const std::vector<want_primitive> arrows = {
        {kind::line, {node_at(loaded, white_color), {force_arrow_tails[0], force_arrow_tails[1], 0.0, white_color}}},
        {kind::point, {node_at(loaded, red_color)}},
    };
    const boundary_set b = current_boundary_set();
    const float probe[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    const std::vector<float> marker{0.5f, 0.0f, 0.0f, 1.0f};
    std::vector<float> ambient(4), diffuse(4);

    for (int use_list : {0, 1}) {
        SCOPED_TRACE(use_list ? "display lists" : "immediate");
        GLuint lists = 0;
        if (use_list) {
            lists = glGenLists(2);
            build_prescribed_list(lists, b, xy);
            build_force_list(lists + 1, b, xy, force_arrow_tails);
        }
        glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, probe);
        glLineWidth(1.0f);
        glPointSize(1.0f);
        expect_primitives(feedback([&] { use_list ? glCallList(lists) : draw_prescribed(b, xy); }), marks,
                          "prescribed displacements");
        EXPECT_EQ(get_floats(GL_LINE_WIDTH, 1)[0], 4.0f);
        EXPECT_EQ(get_floats(GL_POINT_SIZE, 1)[0], 8.0f);
        glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient.data());
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse.data());
        EXPECT_EQ(ambient, use_list ? std::vector<float>(probe, probe + 4) : marker);
        EXPECT_EQ(diffuse, use_list ? std::vector<float>(probe, probe + 4) : marker);

        glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, probe);
        glLineWidth(1.0f);
        glPointSize(1.0f);
        expect_primitives(feedback([&] { use_list ? glCallList(lists + 1) : draw_forces(b, xy, force_arrow_tails); }),
                          arrows, "forces");
        EXPECT_EQ(get_floats(GL_LINE_WIDTH, 1)[0], 4.0f);
        EXPECT_EQ(get_floats(GL_POINT_SIZE, 1)[0], 8.0f);
        glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient.data());
        EXPECT_EQ(ambient, use_list ? std::vector<float>(probe, probe + 4) : marker);
        if (lists) glDeleteLists(lists, 2);
    }
}

}  // namespace
