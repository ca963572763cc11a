/*
 * Tells a left click from a drag and finds the node it hit. A press arms click_flag, motion beyond
 * the slop clears it, and the release reads and resets it. For a click position, pick_at projects
 * the nodes of the shown mesh through the last frame's matrices and takes the nearest one;
 * over_mesh then tells a miss on the mesh from one on the background. click_press reads
 * mouse_button, so it has to run before drag_press claims the button.
 */
#include "meshview/pick.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "meshview/mesh_arrays.h"
#include "meshview/mouse_drag.h"
#include "meshview/view_state.h"
#include "model/model_store.h"
#include "model/source_ids.h"

void click_press(int button, int, int)
{
    // A press during another button's drag starts nothing.
    if (mouse_button == -1) click_flag = button == drag_left ? 1 : 0;
}

void click_motion(int x, int y)
{
    // Once cleared, the flag stays cleared for this press, even if the pointer returns. With a
    // slop of 2, a move of 2 pixels is still a click and 3 is a drag.
    if (std::abs(x - mouse_x0) > click_slop || std::abs(y - mouse_y0) > click_slop) click_flag = 0;
}

bool click_release(int button, int x, int y)
{
    if (button != drag_left || click_flag == 0) return false;
    // Tests the release position too, in case no motion was reported there; drag_release leaves
    // mouse_x0 and mouse_y0 at the press.
    click_motion(x, y);
    const bool click = click_flag == 1;
    click_flag = 0;
    return click;
}

const double* shown_coords()
{
    if (after_flag == 1 && post_flag == 1) return coords_after;
    if (before_flag == 1 && input_flag == 1) return coords_before;
    return nullptr;
}

int nearest_node(const double* xy, const view_matrices& m, double wx, double wy, double radius)
{
    if (xy == nullptr || connectivity == nullptr || node_count <= 0) return -1;
    // Nodes that belong to no valid element are not drawn with the mesh, so they must not be
    // picked.
    std::vector<unsigned char> used(node_count, 0);
    for (int e = 0; e < element_count; ++e)
        if (element_corners_valid(connectivity, e, node_count))
            for (int j = 0; j < 4; ++j) used[connectivity[4L * e + j]] = 1;
    int best = -1;
    double best_d2 = radius * radius;
    for (int n = 0; n < node_count; ++n) {
        if (!used[n]) continue;
        const screen_point p = project_point(m, xy[2L * n], xy[2L * n + 1], 0.0);
        if (!p.visible) continue;
        const double d2 = (p.x - wx) * (p.x - wx) + (p.y - wy) * (p.y - wy);
        // The second test admits a node exactly on the radius, but only as the first find: 6
        // pixels across and 8 up gives 100, equal to 10 squared. After that only a strictly nearer
        // node wins, which keeps the lower number on ties.
        if (d2 < best_d2 || (d2 == best_d2 && best < 0)) best = n, best_d2 = d2;
    }
    return best;
}

namespace {

// Point p on triangle (a, b, c) of either orientation, edges included.
bool in_triangle(const float* a, const float* b, const float* c, double px, double py)
{
    // The sign tells on which side of the line u-v the point lies, and 0 means on it. For (0,0),
    // (4,0), (0,4), the point (1,1) gives 4, 8, 4 and is inside; (5,1) gives 4 and -8, mixed
    // signs, and is outside.
    auto side = [&](const float* u, const float* v) { return (v[0] - u[0]) * (py - u[1]) - (v[1] - u[1]) * (px - u[0]); };
    const double d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0, positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

}  // namespace

bool over_mesh(const double* xy, const view_matrices& m, double wx, double wy)
{
    if (xy == nullptr || connectivity == nullptr) return false;
    std::vector<float> w;
    project_nodes(xy, node_count, m, w);
    for (int e = 0; e < element_count; ++e) {
        if (!element_corners_valid(connectivity, e, node_count)) continue;
        const float* c[4];
        bool placed = true;
        for (int j = 0; j < 4; ++j) {
            c[j] = &w[2L * connectivity[4L * e + j]];
            // NaN marks a corner without a window position; such an element is skipped whole.
            placed = placed && !std::isnan(c[j][0]);
        }
        if (placed && (in_triangle(c[0], c[3], c[1], wx, wy) || in_triangle(c[2], c[1], c[3], wx, wy))) return true;
    }
    return false;
}

std::string picked_node_block(int n)
{
    const long m = n;
    const double bx = coords_before[2 * m], by = coords_before[2 * m + 1];
    const double ux = nodal_displacements[2 * m], uy = nodal_displacements[2 * m + 1];
    char text[1024];
    // Returns a string by value; the temporaries live until the outer snprintf has finished, so
    // their c_str pointers stay valid there.
    auto five = [](const double* v) {
        char line[160];
        std::snprintf(line, sizeof line, "xx %13.6e  yy %13.6e  xy %13.6e  I %13.6e  II %13.6e", v[0], v[1], v[2],
                      v[3], v[4]);
        return std::string(line);
    };
    // "After" is the deformed position of the results, whatever the amplification on screen.
    std::snprintf(text, sizeof text,
                  "\n Picked node %d%s\n"
                  "   coordinates before  x %13.6e  y %13.6e\n"
                  "   coordinates after   x %13.6e  y %13.6e\n"
                  "   displacement        x %13.6e  y %13.6e\n"
                  "   stress  %s\n"
                  "   strain  %s\n",
                  n, source_node_label(n).c_str(), bx, by, bx + ux, by + uy, ux, uy, five(&nodal_stress[5 * m]).c_str(),
                  five(&nodal_strain[5 * m]).c_str());
    return text;
}

void click_window_point(int x, int y, double& wx, double& wy)
{
    // Toolkit rows count from the top, window rows from the bottom; aim at the pixel's centre.
    wx = x + 0.5, wy = frame_matrices.viewport[3] - y - 0.5;
}

void pick_at(int x, int y)
{
    if (!frame_matrices.valid) return;
    double wx, wy;
    click_window_point(x, y, wx, wy);
    const int n = nearest_node(shown_coords(), frame_matrices, wx, wy, pick_radius);
    if (n < 0) {
        if (!over_mesh(shown_coords(), frame_matrices, wx, wy)) picked_node = -1;
        return;
    }
    picked_node = n;
    picked_generation = model_generation;
    std::fputs(picked_node_block(n).c_str(), stdout);
    std::fflush(stdout);
}
