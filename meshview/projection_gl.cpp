// Light, depth test, background and projection of the mesh window.
#include <GL/freeglut.h>

#include "analysis/analysis_state.h"
#include "meshview/mesh_window.h"
#include "meshview/projection.h"
#include "meshview/view_state.h"

namespace {
// The fourth component, 0, makes this a directional light: only the direction counts, not the
// distance.
const GLfloat light_position[4] = {1.0f, 1.0f, -6.0f, 0.0f};
const GLfloat mat_specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat mat_shininess = 50.0f;
}  // namespace

void mesh_gl_state()
{
    glLightfv(GL_LIGHT0, GL_POSITION, light_position);
    glEnable(GL_LIGHT0);
    // Lets a later fragment of equal depth pass, so something drawn again at the same depth
    // replaces what is there.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    // Both branches set lighting and shading, so a repeated call after lit_flag changes leaves
    // neither from the earlier mode.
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

void mesh_init()
{
    mesh_gl_state();
    glutPostRedisplay();
}

void mesh_reshape(int width, int height)
{
    mesh_width = width;
    mesh_height = height;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (perspective_flag == 1) {
        const double a = perspective_aspect(width, height);
        // The near distance 2 and half-height 1 are repeated in project_to_window and must change
        // together; an 800 x 400 window gives a = 2.
        glFrustum(-a, a, -1.0, 1.0, 2.0, ortho_far);
    } else {
        glOrtho(ortho_left, ortho_right, ortho_bottom, ortho_top, ortho_near, ortho_far);
    }
    // Later matrix calls must act on the model-view matrix, not on the projection just loaded.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
