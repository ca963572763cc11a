/*
 * Takes model points to window pixels, either one point with its depth and a visible flag, or a
 * whole array of nodes in the plane z = 0. The array path first folds both matrices into one 4 x 3
 * table with plane_to_clip, so a node costs a few products and one division. Both follow the same
 * steps: clip coordinates, division by w, then scaling into the viewport.
 */
#include "meshview/view_matrices.h"

#include <algorithm>
#include <limits>

screen_point project_point(const view_matrices& m, double x, double y, double z)
{
    const double* a = m.modelview;
    const double* p = m.projection;
    const double e[4] = {a[0] * x + a[4] * y + a[8] * z + a[12], a[1] * x + a[5] * y + a[9] * z + a[13],
                         a[2] * x + a[6] * y + a[10] * z + a[14], a[3] * x + a[7] * y + a[11] * z + a[15]};
    double c[4];
    for (int i = 0; i < 4; ++i) c[i] = p[i] * e[0] + p[4 + i] * e[1] + p[8 + i] * e[2] + p[12 + i] * e[3];
    screen_point s;
    // Written as a negation so that a NaN w also leaves here, with s at its defaults and visible
    // false.
    if (!(c[3] > 0.0)) return s;  // behind the eye: GL clips it
    const double nx = c[0] / c[3], ny = c[1] / c[3], nz = c[2] / c[3];
    // With a viewport at x = 0 and 800 wide, nx = 0.5 lands at 1.5 * 0.5 * 800 = 600.
    s.x = m.viewport[0] + (nx + 1.0) * 0.5 * m.viewport[2];
    s.y = m.viewport[1] + (ny + 1.0) * 0.5 * m.viewport[3];
    s.z = (nz + 1.0) * 0.5;
    s.visible = nz >= -1.0 && nz <= 1.0;
    return s;
}

void plane_to_clip(const view_matrices& m, double (&c)[4][3])
{
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) {
            // The model-view column for z is skipped because z is 0.
            const int col = k == 2 ? 3 : k;  // columns x, y and the translation
            c[i][k] = 0.0;
            for (int j = 0; j < 4; ++j) c[i][k] += m.projection[4 * j + i] * m.modelview[4 * col + j];
        }
}

void project_nodes(const double* xy, int node_count, const view_matrices& m, std::vector<float>& window_xy)
{
    // A negative count gives an empty result, and the loop below does not run.
    window_xy.resize(2 * static_cast<std::size_t>(std::max(node_count, 0)));
    const float none = std::numeric_limits<float>::quiet_NaN();
    double c[4][3];
    plane_to_clip(m, c);
    const double half_w = 0.5 * m.viewport[2], half_h = 0.5 * m.viewport[3];
    const double left = m.viewport[0] + half_w, bottom = m.viewport[1] + half_h;
    for (long n = 0; n < node_count; ++n) {
        const double x = xy[2 * n], y = xy[2 * n + 1];
        const double w = c[3][0] * x + c[3][1] * y + c[3][2];
        const double z = c[2][0] * x + c[2][1] * y + c[2][2];
        // Comparing z with w before dividing is the test -1 <= z / w <= 1, since w is positive by
        // then.
        if (!(w > 0.0) || z < -w || z > w) {  // behind the eye or outside the depth range
            window_xy[2 * n] = window_xy[2 * n + 1] = none;
            continue;
        }
        const double inv = 1.0 / w;
        window_xy[2 * n] = static_cast<float>(left + (c[0][0] * x + c[0][1] * y + c[0][2]) * inv * half_w);
        window_xy[2 * n + 1] = static_cast<float>(bottom + (c[1][0] * x + c[1][1] * y + c[1][2]) * inv * half_h);
    }
}
