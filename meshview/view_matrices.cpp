#include "meshview/view_matrices.h"

screen_point project_point(const view_matrices& m, double x, double y, double z)
{
    const double* a = m.modelview;
    const double* p = m.projection;
    const double e[4] = {a[0] * x + a[4] * y + a[8] * z + a[12], a[1] * x + a[5] * y + a[9] * z + a[13],
                         a[2] * x + a[6] * y + a[10] * z + a[14], a[3] * x + a[7] * y + a[11] * z + a[15]};
    double c[4];
    for (int i = 0; i < 4; ++i) c[i] = p[i] * e[0] + p[4 + i] * e[1] + p[8 + i] * e[2] + p[12 + i] * e[3];
    screen_point s;
    if (!(c[3] > 0.0)) return s;  // behind the eye: GL clips it
    const double nx = c[0] / c[3], ny = c[1] / c[3], nz = c[2] / c[3];
    s.x = m.viewport[0] + (nx + 1.0) * 0.5 * m.viewport[2];
    s.y = m.viewport[1] + (ny + 1.0) * 0.5 * m.viewport[3];
    s.z = (nz + 1.0) * 0.5;
    s.visible = nz >= -1.0 && nz <= 1.0;
    return s;
}
