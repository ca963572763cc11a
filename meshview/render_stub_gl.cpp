// Placeholder mesh drawing until the real renderer lands: clears only.
#include <GL/freeglut.h>

#include "meshview/mesh_window.h"

void mesh_init() { glClearColor(0.5f, 0.5f, 0.5f, 1.0f); }
void mesh_reshape(int width, int height) { glViewport(0, 0, width, height); }
void mesh_display()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}
void build_display_lists() {}
void screen_dump(int, int) {}
