// Light, depth test, background and projection of the mesh window.
#include <GL/gl.h>

#include "analysis/analysis_state.h"
#include "meshview/projection.h"
#include "meshview/render.h"
#include "meshview/view_state.h"

namespace {
// The fourth component, 0, makes this a directional light: only the direction counts, not the
// distance.
const GLfloat light_position[4] = {1.0f, 1.0f, -6.0f, 0.0f};
const GLfloat mat_specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat mat_shininess = 50.0f;
}  // namespace

void set_mesh_gl_state()
{
    glLightfv(GL_LIGHT0, GL_POSITION, light_position);
    glEnable(GL_LIGHT0);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    if (lit_flag == 1) {
        glMaterialfv(GL_FRONT, GL_SPECULAR, mat_specular);
        glMaterialf(GL_FRONT, GL_SHININESS, mat_shininess);
        glEnable(GL_LIGHTING);
        glShadeModel(GL_FLAT);
    } else {
        glShadeModel(GL_SMOOTH);
        glDisable(GL_LIGHTING);
    }
}

void mesh_reshape(int width, int height)
{
    mesh_width = width;
    mesh_height = height;
    glViewport(0, 0, width, height);
    // The frustum or the orthographic box, as the pictures made without GL have it.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(mesh_view_matrices(width, height).projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
