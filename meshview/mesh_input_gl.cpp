// The mesh window's input callbacks and the pop-up menu: thin wrappers that
// run the view-state operations and then the GL work they ask for.
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>

#include "meshview/animation.h"
#include "meshview/line_tool.h"
#include "meshview/mesh_keys.h"
#include "meshview/mesh_window.h"
#include "meshview/mouse_drag.h"
#include "meshview/pick.h"
#include "meshview/step_view.h"
#include "meshview/view_state.h"

namespace {

void reshape_to_window() { mesh_reshape(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT)); }

// The window's real size: mesh_width and mesh_height can lag behind it, since
// loading a model and re-reading qdview.dat set them without a reshape, and
// reading pixels outside the window would save undefined rows and columns.
void capture_window() { screen_dump(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT)); }
void capture_window_png() { screen_dump_png(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT)); }
void capture_window_pdf() { screen_dump_pdf(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT)); }

}  // namespace

void mesh_keyboard(unsigned char key, int, int)
{
    const key_outcome out = apply_key(key);
    if (out.quit) std::exit(out.exit_status);
    if (out.reload && reload_model != nullptr && reload_model() == 0) {
        std::printf(" Problems with qdGetNewMesh\n");
        std::fflush(stdout);
    }
    if (out.reshape) reshape_to_window();
    if (out.reinit) mesh_init();
    if (out.animate) animation_toggled();
    animation_refresh();  // a running animation keeps its frame through "," and "."
    if (out.capture) capture_window();
    if (out.capture_png) capture_window_png();
    if (out.capture_pdf) capture_window_pdf();
    finish_key();
    if (out.panel && panel_follows != nullptr) panel_follows();
    glutPostRedisplay();
}

void mesh_special(int key, int, int)
{
    apply_arrow(key);
    if (apply_step_key(key)) {
        animation_refresh();  // a running animation swings the mode now shown
        if (panel_follows != nullptr) panel_follows();
    }
    glutPostRedisplay();
}

void mesh_mouse(int button, int state, int x, int y)
{
    if (state == GLUT_DOWN) {
        click_press(button, x, y);
        drag_press(button, x, y);
        return;
    }
    drag_release(button);
    if (click_release(button, x, y)) {
        if (line_choosing()) {
            double wx, wy;
            click_window_point(x, y, wx, wy);
            line_click(wx, wy);
        } else {
            pick_at(x, y);
        }
        glutPostRedisplay();  // the mark or the line appears or goes
    }
}

void mesh_motion(int x, int y)
{
    click_motion(x, y);
    drag_motion(x, y);
    glutPostRedisplay();
}

void menu_init()
{
    glutCreateMenu(menu_select);
    for (int value = 1; value <= menu_entry_count; ++value) glutAddMenuEntry(menu_labels[value - 1], value);
    glutAttachMenu(GLUT_RIGHT_BUTTON);
}

void menu_select(int value)
{
    const key_outcome out = apply_menu(value);
    if (out.quit) std::exit(out.exit_status);
    glutPostRedisplay();
    // The menu belongs to the panel, which is current here; the highlight
    // chosen at a prompt must show in the mesh window without waiting for
    // its next event.
    if (mesh_window != 0) glutPostWindowRedisplay(mesh_window);
}
