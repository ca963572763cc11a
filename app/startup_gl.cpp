// Start-up's window half: both windows, their callbacks and the event loop.
#include <GL/freeglut.h>

#include <cstdio>

#include "app/arguments.h"
#include "app/reload.h"
#include "app/startup.h"
#include "lineplot/line_window.h"
#include "meshview/line_tool.h"
#include "meshview/mesh_arrays.h"
#include "meshview/mesh_window.h"
#include "meshview/view_state.h"
#include "model/model_store.h"
#include "panel/panel_state.h"

int teldra_main(int argc, char** argv)
{
    // Our options first: --help and --version need no display.
    teldra_arguments args;
    const int status = parse_teldra_arguments(argc, argv, &args);
    if (status >= 0) return status;
    load_model_with_answers(args);
    reload_model = qdGetNewMesh;
    line_changed = line_window_follow;

    int toolkit_argc = static_cast<int>(args.toolkit.size()) - 1;
    glutInit(&toolkit_argc, args.toolkit.data());
    glutInitWindowSize(320, 320);
    glutInitWindowPosition(400, 215);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
    mesh_window = glutCreateWindow("TELDRA");
    mesh_init();
    build_display_lists();

    for (int& lit : row_lit) lit = 0;
    if (!ControlDimInit()) std::printf(" Problems with ControlDimInit \n");

    glutDisplayFunc(mesh_display);
    glutReshapeFunc(mesh_reshape);
    glutMouseFunc(mesh_mouse);
    glutMotionFunc(mesh_motion);
    glutKeyboardFunc(mesh_keyboard);
    glutSpecialFunc(mesh_special);

    glutInitWindowSize(350, 700);
    glutInitWindowPosition(0, 0);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    control_window = glutCreateWindow("TELDRA Control Panel");
    panel_init();
    menu_init();
    glutDisplayFunc(panel_display);
    glutReshapeFunc(panel_reshape);
    glutMouseFunc(panel_mouse);

    std::fflush(stdout);
    glutMainLoop();

    wait_early_indices();  // it may still read the store
    release_store();
    return 1;
}
