// Contour lines as one vertex array of line segments.
#include <GL/gl.h>

#include <vector>

#include "meshview/contours.h"
#include "meshview/view_state.h"

void draw_contour_lines(const double* xy)
{
    const std::vector<double>& points = current_contour_positions(xy);
    if (points.empty()) return;
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // The lines lie in the plane of the fill: without the depth test every
    // pixel of them shows, and leaving the depth buffer alone keeps what is
    // drawn later (the undeformed mesh, the node point) over them.
    glDisable(GL_DEPTH_TEST);
    glLineWidth(1.0f);
    glColor3fv(black_color);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_DOUBLE, 0, points.data());
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(points.size() / 2));
    glPopClientAttrib();
    glPopAttrib();
}
