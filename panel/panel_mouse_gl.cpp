// Mouse callback of the control panel: the button's effect and the read-outs,
// then both windows are redrawn, the panel first.
#include <GL/freeglut.h>

#include "meshview/view_state.h"
#include "panel/panel_state.h"

void panel_mouse(int button, int state, int x, int y)
{
    panel_click(button == GLUT_LEFT_BUTTON, state == GLUT_DOWN, x, y);
    glutPostWindowRedisplay(control_window);
    glutPostWindowRedisplay(mesh_window);
}
