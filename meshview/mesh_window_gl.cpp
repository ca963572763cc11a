// The window-toolkit side of the mesh window's drawing: the frame goes to the
// screen with a buffer swap, and a new GL set-up asks for a redraw.
#include <GL/freeglut.h>

#include "meshview/frame_log.h"
#include "meshview/line_tool.h"
#include "meshview/mesh_window.h"
#include "meshview/step_view.h"

void mesh_init()
{
    set_mesh_gl_state();
    glutPostRedisplay();
}

namespace {

// The title follows the step shown, after every load and step key.
void follow_title()
{
    static std::string shown = "TELDRA";
    const std::string title = mesh_window_title();
    if (title == shown) return;
    glutSetWindowTitle(title.c_str());
    shown = title;
}

}  // namespace

void mesh_display()
{
    follow_title();
    const double started = frame_log_start();
    draw_mesh_frame();
    frame_log_end(started);  // the drawing alone, without the copy to the window
    glutSwapBuffers();
    if (line_changed != nullptr) line_changed();  // the line window follows what the frame shows
}
