// The window-toolkit side of the mesh window's drawing: the frame goes to the
// screen with a buffer swap, and a new GL set-up asks for a redraw.
#include <GL/freeglut.h>

#include "meshview/mesh_window.h"

void mesh_init()
{
    set_mesh_gl_state();
    glutPostRedisplay();
}

void mesh_display()
{
    draw_mesh_frame();
    glutSwapBuffers();
}
