// A hand-made plate model in the store and a GLUT mesh window on a private X
// server, for drawing tests that read back the pixels of real frames.
#pragma once
#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analysis_state.h"
#include "meshview/mesh_window.h"
#include "meshview/projection.h"
#include "meshview/render.h"
#include "meshview/view_state.h"
#include "model/model_store.h"
#include "tests/support/xvfb.h"

namespace rendertest {

struct rgb {
    int r, g, b;
};

inline rgb band_rgb(int band)
{
    const float* c = band_colors[band];
    return {int(std::lround(c[0] * 255)), int(std::lround(c[1] * 255)), int(std::lround(c[2] * 255))};
}
inline rgb from_float(const float* c)
{
    return {int(std::lround(c[0] * 255)), int(std::lround(c[1] * 255)), int(std::lround(c[2] * 255))};
}
inline const rgb grey_background{128, 128, 128};

inline bool near(rgb a, rgb b, int tolerance = 2)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
inline std::string show(rgb c)
{
    std::string s = "(";
    s += std::to_string(c.r);
    s += ',';
    s += std::to_string(c.g);
    s += ',';
    s += std::to_string(c.b);
    s += ')';
    return s;
}

// One structured plate of nx x ny elements; `skew` shifts every node row
// sideways by skew * y * x / length so elements become general quadrilaterals;
// `grade` above 1 puts node column i at length * (i / nx)^grade, fine columns
// on the left growing to coarse ones on the right.
struct plate {
    int nx = 8, ny = 4;
    double length = 8.0, height = 4.0;
    double skew = 0.0;
    double grade = 1.0;
    bool input = true, post = true;
    double ux = 0.0, uy = 0.0;  // uniform displacement of every node
    int materials = 2;
};

inline int node_of(const plate& p, int i, int j) { return j * (p.nx + 1) + i; }
inline int element_of(const plate& p, int i, int j) { return j * p.nx + i; }

// Fills the store: nodes row by row, elements counter-clockwise from the lower
// left, material 1 for the right half. Bands: strain component k of a node in
// column i is (i / 2 + k) % 8, stress (7 - i / 2 - k) mod 8, Ux band i / 2 % 8,
// Uy band j % 8. The lower-left node has both displacements prescribed, the
// lower-right one x only; the upper-right node carries a force along +x.
inline void fill_plate(const plate& p)
{
    input_flag = p.input ? 1 : 0;
    post_flag = p.post ? 1 : 0;
    element_count = p.nx * p.ny;
    node_count = (p.nx + 1) * (p.ny + 1);
    material_count = p.materials;
    dof_count = 2 * node_count;
    const std::size_t n = node_count;
    qdMemory(&nodal_double_block, store_doubles_needed(), &model_int_block, store_ints_needed(), &material_props,
             material_count, &prescribed_block, n + 2, &nodal_result_block, 2 * n);
    qdMemory_gr(&element_strain_bands, &element_stress_bands, element_count);
    layout_store();
    for (int j = 0; j <= p.ny; ++j)
        for (int i = 0; i <= p.nx; ++i) {
            const int m = node_of(p, i, j);
            const double x = p.grade == 1.0 ? p.length * i / p.nx : p.length * std::pow(double(i) / p.nx, p.grade);
            const double y = p.height * j / p.ny;
            coords_before[2 * m] = x + p.skew * y * x / p.length;
            coords_before[2 * m + 1] = y;
            nodal_displacements[2 * m] = p.ux;
            nodal_displacements[2 * m + 1] = p.uy;
            nodal_displacement_bands[2 * m] = (i / 2) % 8;
            nodal_displacement_bands[2 * m + 1] = j % 8;
        }
    for (int j = 0; j < p.ny; ++j)
        for (int i = 0; i < p.nx; ++i) {
            const int e = element_of(p, i, j);
            const int corners[4] = {node_of(p, i, j), node_of(p, i + 1, j), node_of(p, i + 1, j + 1),
                                    node_of(p, i, j + 1)};
            for (int c = 0; c < 4; ++c) {
                connectivity[4 * e + c] = corners[c];
                const int col = corners[c] % (p.nx + 1);
                for (int k = 0; k < 5; ++k) {
                    element_strain_bands[20 * e + 5 * c + k] = (col / 2 + k) % 8;
                    element_stress_bands[20 * e + 5 * c + k] = ((7 - col / 2 - k) % 8 + 8) % 8;
                }
            }
            element_material[e] = (i >= p.nx / 2 && p.materials > 1) ? 1 : 0;
        }
    prescribed_counts[0] = 2;
    prescribed_counts[1] = 1;
    prescribed_nodes[0] = node_of(p, 0, 0);
    prescribed_nodes[1] = node_of(p, 0, 0);
    prescribed_nodes[2] = node_of(p, p.nx, 0);
    *force_count = 1;
    force_nodes[0] = node_of(p, p.nx, p.ny);
    force_nodes[1] = -1;
    nodal_forces[2 * force_nodes[0]] = 100.0;
    qdMemory2_gr(&force_arrow_block, 2 * static_cast<std::size_t>(*force_count));
    layout_force_arrows();

    if (p.post) {
        amplify_factor = 1.0;
        for (int k = 0; k < 2 * node_count; ++k) coords_after[k] = coords_before[k] + nodal_displacements[k];
    }
    // View geometry in the manner of the loader: axes a fifth wider than the mesh, one reference length.
    double x_min = 1e20, x_max = -1e20, y_min = 1e20, y_max = -1e20;
    for (const double* xy : {coords_after, coords_before})
        for (int m = 0; m < node_count; ++m) {
            x_min = std::min(x_min, xy[2 * m]), x_max = std::max(x_max, xy[2 * m]);
            y_min = std::min(y_min, xy[2 * m + 1]), y_max = std::max(y_max, xy[2 * m + 1]);
        }
    axis_x_max = 1.2 * x_max + 1.0, axis_x_min = std::min(1.2 * x_min - 1.0, -0.1 * axis_x_max);
    axis_y_max = 1.2 * y_max + 1.0, axis_y_min = std::min(1.2 * y_min - 1.0, -0.1 * axis_y_max);
    tick_x_start = std::trunc(axis_x_min), tick_y_start = std::trunc(axis_y_min);
    tick_x_range = std::trunc(axis_x_max - axis_x_min), tick_y_range = std::trunc(axis_y_max - axis_y_min);
    const double s = std::max(tick_x_range, tick_y_range);
    tick_spacing = s > 10 ? 10.0 : 1.0;
    reference_length = 0.05 * s;
    axis_z_max = reference_length, axis_z_min = -reference_length;
    for (int k = 0; k < *force_count; ++k) {
        force_arrow_vectors[2 * k] = 3 * reference_length;
        force_arrow_vectors[2 * k + 1] = 0.0;
    }
    // Framing: the union of both shapes centred and seen from 1.2 times its size; the
    // orthographic box as the loader makes it, a square 1 unit wider than the framed mesh.
    const double size = std::max(x_max - x_min, y_max - y_min);
    pos_x = pos_x0 = -0.5 * (x_min + x_max);
    pos_y = pos_y0 = -0.5 * (y_min + y_max);
    pos_z = pos_z0 = -1.2 * size;
    const double left = x_min - 0.1 * (x_max - x_min), bottom = y_min - 0.1 * (y_max - y_min);
    ortho_left = ortho_left0 = left - 1.0;
    ortho_right = ortho_right0 = left + 1.2 * size + 1.0;
    ortho_bottom = ortho_bottom0 = bottom - 1.0;
    ortho_top = ortho_top0 = bottom + 1.2 * size + 1.0;
    ortho_near = 0.0;
    ++model_generation;
}

// The view state's initial values, with both meshes or one.
inline void reset_view()
{
    reset_view_state();
    after_flag = post_flag;
    before_flag = post_flag ? 0 : 1;
    immediate_mesh_path = 0;
}

// The X server, toolkit and mesh window live for the whole test program.
inline void gl_session()
{
    static std::unique_ptr<testsupport::Xvfb> server;
    if (glutGet(GLUT_INIT_STATE)) return;
    if (std::getenv("DISPLAY") == nullptr || std::string(std::getenv("DISPLAY")).empty()) {
        server = std::make_unique<testsupport::Xvfb>();
        ASSERT_TRUE(server->ok()) << server->error();
        setenv("DISPLAY", server->display().c_str(), 1);
    }
    int argc = 1;
    char name[] = "gl_tests";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitWindowSize(320, 320);
    glutInitWindowPosition(400, 215);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
    mesh_window = glutCreateWindow("TELDRA");
    glutDisplayFunc(mesh_display);
    glutReshapeFunc(mesh_reshape);
    for (int i = 0; i < 20; ++i) glutMainLoopEvent();
}

// Builds the marker lists afresh for the current store, like a load does.
inline void rebuild_lists()
{
    if (axes_list) glDeleteLists(axes_list, 1);
    if (prescribed_disp_list) glDeleteLists(prescribed_disp_list, 1);
    if (force_list) glDeleteLists(force_list, 1);
    axes_list = prescribed_disp_list = force_list = 0;
    build_display_lists();
}

// Pixels of one frame, bottom row first, as the window shows them after mesh_display.
struct frame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;
    rgb at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
        const std::uint8_t* p = &bytes[3 * (static_cast<std::size_t>(y) * width + x)];
        return {p[0], p[1], p[2]};
    }
    // The pixel under model point (x, y, 0), offset by whole pixels.
    rgb at_model(double x, double y, int dx = 0, int dy = 0) const
    {
        const window_point w = project_to_window(x, y, 0.0, width, height);
        return at(int(std::floor(w.x)) + dx, int(std::floor(w.y)) + dy);
    }
};

inline frame draw_frame(int width = 320, int height = 320)
{
    mesh_init();
    mesh_reshape(width, height);
    mesh_display();
    glFinish();
    frame f;
    f.width = width, f.height = height;
    f.bytes.assign(3 * static_cast<std::size_t>(width) * height, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, f.bytes.data());
    return f;
}

// Distance in pixels from a pixel centre to the segment a-b.
inline double segment_distance(double px, double py, window_point a, window_point b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// Pixels of the two drawings that differ, and those of them farther than a
// line's reach from every element edge of both meshes.
struct difference {
    int differ = 0, off_outline = 0;
};

using segments = std::vector<std::pair<window_point, window_point>>;

// The pixels of two frames that differ, and those of them beyond a line's reach of every segment.
inline difference compare_near(const frame& a, const frame& b, const segments& edges)
{
    difference d;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const rgb p = a.at(x, y), q = b.at(x, y);
            if (p.r == q.r && p.g == q.g && p.b == q.b) continue;
            ++d.differ;
            bool near_edge = false;
            // A line of width 2 touches pixels within about 1.5 pixels of its segment.
            for (const auto& [s0, s1] : edges)
                if (segment_distance(x + 0.5, y + 0.5, s0, s1) <= 2.0) {
                    near_edge = true;
                    break;
                }
            if (!near_edge) ++d.off_outline;
        }
    return d;
}

inline difference compare(const frame& arrays, const frame& immediate)
{
    segments edges;
    for (const double* xy : {coords_after, coords_before})
        for (int e = 0; e < element_count; ++e)
            for (int j = 0; j < 4; ++j) {
                const int m0 = connectivity[4 * e + j], m1 = connectivity[4 * e + (j + 1) % 4];
                edges.emplace_back(project_to_window(xy[2 * m0], xy[2 * m0 + 1], 0, 320, 320),
                                   project_to_window(xy[2 * m1], xy[2 * m1 + 1], 0, 320, 320));
            }
    return compare_near(arrays, immediate, edges);
}

// Model-space centre of element e in the current coordinates.
inline void element_centre(const double* xy, int e, double& x, double& y)
{
    x = y = 0;
    for (int j = 0; j < 4; ++j) {
        x += 0.25 * xy[2 * connectivity[4 * e + j]];
        y += 0.25 * xy[2 * connectivity[4 * e + j] + 1];
    }
}

}  // namespace rendertest
