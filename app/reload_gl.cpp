// Reload of another model: the display lists and the projection of the mesh
// window around the loading half of start-up.
#include <GL/freeglut.h>

#include "app/reload.h"
#include "app/startup.h"
#include "meshview/mesh_window.h"
#include "meshview/view_state.h"
#include "model/load_steps.h"
#include "model/model_store.h"

int qdGetNewMesh()
{
    // The model shown stays until another one can be read: a name that leads
    // nowhere changes nothing, and the next "g" asks again.
    typed_model typed;
    if (!ask_reload_model(&typed)) return 1;
    glDeleteLists(axes_list, 1);
    // The marker lists exist only if the previous model had an input file.
    if (input_flag == 1) {
        glDeleteLists(prescribed_disp_list, 1);
        glDeleteLists(force_list, 1);
    }
    // Names of deleted lists must not stay behind: a model without an input
    // file builds no marker lists, and GL may hand the old names out again.
    axes_list = prescribed_disp_list = force_list = 0;
    reset_for_reload();
    load_typed_model(typed);
    build_display_lists();
    // The old model's box would otherwise stay loaded: the new model is framed at once.
    frame_reloaded_model();
    mesh_reshape(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    return 1;
}
