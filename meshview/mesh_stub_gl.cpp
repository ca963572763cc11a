// Placeholder mesh window until the real drawing and input land: clears only.
#include <GL/freeglut.h>
#include <cstdlib>

#include "meshview/mesh_window.h"

void mesh_init() { glClearColor(0.5f, 0.5f, 0.5f, 1.0f); }
void mesh_reshape(int width, int height) { glViewport(0, 0, width, height); }
void mesh_display()
{
    // Clears the back buffer; the swap below makes it visible.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}
// Esc ends with status 0 and q with 1, matching apply_key; other keys are ignored.
void mesh_keyboard(unsigned char key, int, int)
{
    if (key == 27) std::exit(0);
    if (key == 'q') std::exit(1);
}
void mesh_special(int, int, int) {}
void mesh_mouse(int, int, int, int) {}
void mesh_motion(int, int) {}
void menu_select(int value)
{
    // 5 is the value of menu_quit.
    if (value == 5) std::exit(0);
}
void menu_init() {}
void build_display_lists() {}
