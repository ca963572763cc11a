// Placeholder control panel until the real layout and drawing land: clears only.
#include <GL/freeglut.h>

#include "panel/panel_state.h"

int row_lit[panel_rows];
int ControlDimInit() { return 1; }
void panel_init() {}
void panel_display()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}
void panel_reshape(int width, int height) { glViewport(0, 0, width, height); }
void panel_mouse(int, int, int, int) {}
