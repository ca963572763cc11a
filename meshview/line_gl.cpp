// The line of values over the mesh: white (no band is), three pixels wide,
// over the elements and under the node marks.
#include <GL/gl.h>

#include "meshview/line_tool.h"
#include "meshview/render.h"

void draw_line_over_mesh()
{
    const bool set = line_active();
    if (!set && !(line_choosing() && line_stage == line_second_end)) return;
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    // In the plane of the fill: the depth test would let the fill hide it.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glColor3fv(white_color);
    if (set) {
        glLineWidth(3.0f);
        glBegin(GL_LINES);
        glVertex3d(line_ends.x0, line_ends.y0, 0.0);
        glVertex3d(line_ends.x1, line_ends.y1, 0.0);
        glEnd();
    }
    // The ends as squares: a line leaves out its last pixel, and the first end shows while the second is chosen.
    glPointSize(6.0f);
    glBegin(GL_POINTS);
    glVertex3d(line_ends.x0, line_ends.y0, 0.0);
    if (set) glVertex3d(line_ends.x1, line_ends.y1, 0.0);
    glEnd();
    glPopAttrib();
}
