// Reload of another model: the display lists of the mesh window around the
// loading half of start-up.
#include <GL/freeglut.h>

#include "meshview/mesh_window.h"
#include "meshview/view_state.h"
#include "model/model_load.h"
#include "model/model_store.h"
#include "model/reload.h"

int qdGetNewMesh()
{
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
    load_model(true);
    build_display_lists();
    return 1;
}
