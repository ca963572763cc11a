// Mouse callback of the control panel: the button's effect and the read-outs,
// then both windows are redrawn, the panel first.
#include <GL/freeglut.h>

#include "meshview/mesh_window.h"
#include "meshview/view_state.h"
#include "panel/panel_state.h"

namespace {

// The panel is the current window here; the projection belongs to the mesh window.
void reproject_mesh_window()
{
    const int current = glutGetWindow();
    glutSetWindow(mesh_window);
    mesh_reshape(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    glutSetWindow(current);
}

}  // namespace

void panel_mouse(int button, int state, int x, int y)
{
    if (panel_click(button == GLUT_LEFT_BUTTON, state == GLUT_DOWN, x, y) && mesh_window != 0) reproject_mesh_window();
    glutPostWindowRedisplay(control_window);
    glutPostWindowRedisplay(mesh_window);
}
