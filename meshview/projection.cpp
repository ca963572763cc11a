/*
 * Turns the view state into the mesh window's transform in two parallel ways: one carries a single
 * point straight to window pixels, the other fills column-major matrices for GL-style use. Both
 * read the view globals afresh at every call and keep nothing between calls. They must agree on
 * rotation order, single-precision narrowing and near distance, so a change to one branch belongs
 * in its twin too.
 */
#include "meshview/projection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/analysis_state.h"
#include "meshview/view_state.h"

double perspective_aspect(int width, int height)
{
    // Held as double so the division is not an integer one: 800 x 600 gives 1.333, not 1.
    const double w = width > 0 ? width : 1;
    const double h = height > 0 ? height : 1;
    return w / h;
}

namespace {

void rotate(double degrees, int axis, double& x, double& y, double& z)
{
    const double r = static_cast<float>(degrees) * std::numbers::pi / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    // Both new coordinates need both old ones, hence the temporaries. A turn of 90 degrees about z
    // takes (1, 0, 0) to (0, 1, 0).
    double a = 0, b = 0;
    if (axis == 0) {
        a = c * y - s * z, b = s * y + c * z;
        y = a, z = b;
    } else if (axis == 1) {
        a = c * x + s * z, b = -s * x + c * z;
        x = a, z = b;
    } else {
        a = c * x - s * y, b = s * x + c * y;
        x = a, y = b;
    }
}

// Column-major 4 x 4 product a = a b, as GL multiplies its matrices.
void multiply(double (&a)[16], const double (&b)[16])
{
    // Collected apart because every entry of a is still read while the product forms.
    double r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[4 * k + row] * b[4 * c + k];
            r[4 * c + row] = sum;
        }
    std::copy(r, r + 16, a);
}

// glRotatef about one axis (x 0, y 1, z 2), its angle in single precision.
void rotate_matrix(double (&m)[16], double degrees, int axis)
{
    const double r = static_cast<float>(degrees) * std::numbers::pi / 180.0, c = std::cos(r), s = std::sin(r);
    double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Axis 1 gives i = 2 and j = 0, so z turns towards x, matching the signs in rotate.
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;  // the plane turned, i towards j
    t[4 * i + i] = c, t[4 * i + j] = s, t[4 * j + i] = -s, t[4 * j + j] = c;
    multiply(m, t);
}

}  // namespace

window_point project_to_window(double x, double y, double z, int width, int height)
{
    // Model-view: translate, then rotate about x, y, z; applied to the point innermost first.
    rotate(angle_z, 2, x, y, z);
    rotate(angle_y, 1, x, y, z);
    rotate(angle_x, 0, x, y, z);
    x += static_cast<float>(pos_x);
    y += static_cast<float>(pos_y);
    z += static_cast<float>(pos_z);

    double nx = 0, ny = 0, nz = 0;
    if (perspective_flag == 1) {
        const double a = perspective_aspect(width, height), n = 2.0, f = ortho_far;
        const double w = -z;
        // A point level with or behind the eye has no image. The result is then (0, 0) with inside
        // false, so inside must be tested before the position is used.
        if (w <= 0) return {};
        nx = (n / a) * x / w;
        ny = n * y / w;
        nz = (-(f + n) / (f - n) * z - 2 * f * n / (f - n)) / w;
    } else {
        const double l = ortho_left, r = ortho_right, b = ortho_bottom, t = ortho_top, n = ortho_near;
        const double f = ortho_far;
        nx = (2 * x - (r + l)) / (r - l);
        ny = (2 * y - (t + b)) / (t - b);
        nz = (-2 * z - (f + n)) / (f - n);
    }
    window_point p;
    p.x = (nx + 1) * 0.5 * width;
    p.y = (ny + 1) * 0.5 * height;
    // The right and top edges are excluded: in an 800 wide window x = 800 is already past the last
    // pixel.
    p.inside = nz >= -1 && nz <= 1 && p.x >= 0 && p.x < width && p.y >= 0 && p.y < height;
    return p;
}

view_matrices mesh_view_matrices(int width, int height)
{
    view_matrices v;
    double* p = v.projection;
    std::fill(p, p + 16, 0.0);
    if (perspective_flag == 1) {
        const double a = perspective_aspect(width, height), n = 2.0, f = ortho_far;
        // p[11] = -1 makes clip w equal -z, the divisor project_to_window uses; p[15] stays 0.
        p[0] = n / a, p[5] = n, p[10] = -(f + n) / (f - n), p[11] = -1, p[14] = -2 * f * n / (f - n);
    } else {
        const double l = ortho_left, r = ortho_right, b = ortho_bottom, t = ortho_top, n = ortho_near, f = ortho_far;
        p[0] = 2 / (r - l), p[5] = 2 / (t - b), p[10] = -2 / (f - n);
        p[12] = -(r + l) / (r - l), p[13] = -(t + b) / (t - b), p[14] = -(f + n) / (f - n), p[15] = 1;
    }
    double mv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    mv[12] = static_cast<float>(pos_x), mv[13] = static_cast<float>(pos_y), mv[14] = static_cast<float>(pos_z);
    // Each call multiplies on the right, so the z rotation, added last, reaches the point first.
    rotate_matrix(mv, angle_x, 0);
    rotate_matrix(mv, angle_y, 1);
    rotate_matrix(mv, angle_z, 2);
    std::copy(mv, mv + 16, v.modelview);
    v.viewport[0] = v.viewport[1] = 0;
    v.viewport[2] = width, v.viewport[3] = height;
    v.valid = true;
    return v;
}

void projection_times_modelview(const view_matrices& m, double (&mvp)[16])
{
    // multiply overwrites its left factor, so the projection is copied and m stays unchanged.
    std::copy(m.projection, m.projection + 16, mvp);
    multiply(mvp, m.modelview);
}
