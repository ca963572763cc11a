// Start-up's window half: both windows, their callbacks and the event loop.
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>

#include "app/arguments.h"
#include "app/import_load.h"
#include "app/reload.h"
#include "app/startup.h"
#include "lineplot/line_window.h"
#include "meshview/line_tool.h"
#include "meshview/mesh_arrays.h"
#include "meshview/mesh_window.h"
#include "meshview/step_view.h"
#include "meshview/view_state.h"
#include "model/model_store.h"
#include "panel/panel_state.h"

#include <X11/Xlib.h>  // last: its macros (None, Status, Bool) would reach the headers above

namespace {

// The mesh window or the panel closed by the window manager: the run ends with status 0, as for Esc.
void quit_on_close()
{
    if (run_ending == 0) std::exit(0);
}

// The toolkit ends the program only once it opens its first window: by then
// the whole model would have been read and qdview.dat written for nothing.
bool display_opens(const teldra_arguments& args)
{
    Display* display = XOpenDisplay(toolkit_display(args));
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}

// A step key showed another step, or "A" set the factor: the panel's scale,
// read-outs and Amplify cell show them.
void panel_follows_view()
{
    panel_refresh();
    if (control_window != 0) glutPostWindowRedisplay(control_window);
}

// Runs before the toolkit's own clean-up, which destroys the windows and so calls their close callbacks.
void mark_run_ending() { run_ending = 1; }

}  // namespace

int teldra_main(int argc, char** argv)
{
    // Our options first: --help and --version need no display.
    teldra_arguments args;
    const int status = parse_teldra_arguments(argc, argv, &args);
    if (status >= 0) return status;
    if (!display_opens(args)) {
        std::fputs(no_display_line(args, std::getenv("DISPLAY")).c_str(), stderr);
        return 1;
    }
    open_solver_files_directly();
    load_model_with_answers(args);
    reload_model = qdGetNewMesh;
    line_changed = line_window_follow;
    panel_follows = panel_follows_view;

    int toolkit_argc = static_cast<int>(args.toolkit.size()) - 1;
    glutInit(&toolkit_argc, args.toolkit.data());
    // Closing the line window closes only it; closing either of the other two ends the run, as Esc does.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutInitWindowSize(320, 320);
    glutInitWindowPosition(400, 215);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
    mesh_window = glutCreateWindow("TELDRA");
    mesh_init();
    build_display_lists();

    for (int& lit : row_lit) lit = 0;
    if (!ControlDimInit()) std::printf(" Problems with ControlDimInit \n");
    // The panel's first frame shows the state in force, not its initial texts;
    // before_plain_flag keeps its start-up value (the mesh's first picture).
    panel_readouts();

    glutDisplayFunc(mesh_display);
    glutReshapeFunc(mesh_reshape);
    glutMouseFunc(mesh_mouse);
    glutMotionFunc(mesh_motion);
    glutKeyboardFunc(mesh_keyboard);
    glutSpecialFunc(mesh_special);
    glutCloseFunc(quit_on_close);

    glutInitWindowSize(350, 700);
    glutInitWindowPosition(0, 0);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    control_window = glutCreateWindow("TELDRA Control Panel");
    panel_init();
    menu_init();
    glutDisplayFunc(panel_display);
    glutReshapeFunc(panel_reshape);
    glutMouseFunc(panel_mouse);
    glutCloseFunc(quit_on_close);

    std::fflush(stdout);
    std::atexit(mark_run_ending);
    glutMainLoop();

    wait_early_indices();  // it may still read the store
    release_store();
    return 1;
}
