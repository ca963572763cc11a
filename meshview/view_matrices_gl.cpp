// Reads the frame's transform back from GL.
#include <GL/gl.h>

#include "meshview/view_matrices.h"

view_matrices read_view_matrices()
{
    view_matrices m;
    glGetDoublev(GL_MODELVIEW_MATRIX, m.modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, m.projection);
    glGetIntegerv(GL_VIEWPORT, m.viewport);
    m.valid = true;
    return m;
}
