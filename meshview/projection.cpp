/*
 * Follows a model point through the same steps as GL: rotation, translation, projection, division
 * by w and viewport. It reads the view state at the call, so the answer holds for those values
 * only. The perspective numbers must stay equal to those mesh_reshape gives glFrustum.
 */
#include "meshview/projection.h"

#include <cmath>
#include <numbers>

#include "analysis/analysis_state.h"
#include "meshview/view_state.h"

double perspective_aspect(int width, int height)
{
    const double w = width > 0 ? width : 1;
    const double h = height > 0 ? height : 1;
    return w / h;
}

namespace {

// Each new coordinate needs both old ones, so a and b hold the results until both are computed. 90
// degrees about z takes (1, 0) to (0, 1).
void rotate(double degrees, int axis, double& x, double& y, double& z)
{
    const double r = static_cast<float>(degrees) * std::numbers::pi / 180.0;
    const double c = std::cos(r), s = std::sin(r);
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
        // The eye looks along -z; a point level with or behind it gets the default result, with
        // inside false.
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
    // Maps -1..1 to 0..width: nx = 0.5 in an 800-pixel window gives 600.
    p.x = (nx + 1) * 0.5 * width;
    p.y = (ny + 1) * 0.5 * height;
    p.inside = nz >= -1 && nz <= 1 && p.x >= 0 && p.x < width && p.y >= 0 && p.y < height;
    return p;
}
