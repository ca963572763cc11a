/*
 * Holds the globals that decide what is drawn, together with the actions that change several of
 * them at once. One macro table supplies both the definitions and the reset values, so the two
 * cannot drift apart. The amplify actions pick a step, change the factor and then rebuild the
 * deformed coordinates and force arrow tails from the undeformed mesh. Each rebuild raises
 * shape_generation, by which caches of the shape can tell that theirs is old.
 */
#include "meshview/view_state.h"

#include "analysis/analysis_state.h"
#include "model/model_store.h"

// The initial values, kept in one place for the definitions and for reset_view_state().
#define TELDRA_VIEW_STATE(X)                                                                       \
    X(int, color_choice, code_strain_xx)                                                           \
    X(int, before_plain_flag, 0)                                                                   \
    X(int, after_flag, 1)                                                                          \
    X(int, before_flag, 0)                                                                         \
    X(int, solid_flag, 1)                                                                          \
    X(int, lit_flag, 0)                                                                            \
    X(int, contour_flag, 0)                                                                        \
    X(int, applied_disp_flag, 0)                                                                   \
    X(int, applied_force_flag, 0)                                                                  \
    X(int, axes_flag, 0)                                                                           \
    X(int, node_choice, -1)                                                                        \
    X(int, ele_choice, -1)                                                                         \
    X(int, matl_choice, -1)                                                                        \
    X(int, node_id_flag, 0)                                                                        \
    X(int, ele_id_flag, 0)                                                                         \
    X(int, matl_id_flag, 0)                                                                        \
    X(double, amplify_factor, 1.0)                                                                 \
    X(double, amplify_step, 0.1)                                                                   \
    X(double, angle_x, 0.0)                                                                        \
    X(double, angle_y, 0.0)                                                                        \
    X(double, angle_z, 0.0)                                                                        \
    X(int, perspective_flag, 1)                                                                    \
    X(int, outline_mode, outline_all)                                                              \
    X(int, picked_node, -1)                                                                        \
    X(unsigned, picked_generation, 0)                                                              \
    X(view_matrices, frame_matrices, {})                                                           \
    X(int, line_stage, line_none)                                                                  \
    X(line_segment, line_ends, {})                                                                 \
    X(unsigned, line_generation, 0)                                                                \
    X(int, line_points, 200)                                                                       \
    X(int, animation_flag, 0)                                                                      \
    X(double, animation_start, 0.0)                                                                \
    X(unsigned, animation_token, 0)                                                                \
    X(int, click_flag, 0)

// Each row becomes a definition here and an assignment in reset_view_state, so a new row is reset
// without further work. An initial value must hold no comma outside parentheses, or the
// preprocessor would split it into two arguments; {} is fine.
#define TELDRA_DEFINE(type, name, initial) type name = initial;
TELDRA_VIEW_STATE(TELDRA_DEFINE)
#undef TELDRA_DEFINE

void reset_view_state()
{
#define TELDRA_RESET(type, name, initial) name = initial;
    TELDRA_VIEW_STATE(TELDRA_RESET)
#undef TELDRA_RESET
}
// These stand outside the table, so reset_view_state leaves them alone: the window ids and display
// lists keep their values, and the generation count does not fall back to a number a cache may
// already hold.
unsigned shape_generation = 0;
int mesh_window = 0;
int control_window = 0;
int run_ending = 0;
unsigned int axes_list = 0;
unsigned int prescribed_disp_list = 0;
unsigned int force_list = 0;
int (*reload_model)() = nullptr;

const float white_color[3] = {1.0f, 1.0f, 1.0f};
const float grey_color[3] = {0.75f, 0.75f, 0.75f};
const float black_color[3] = {0.0f, 0.0f, 0.0f};
const float yellow_color[3] = {1.0f, 1.0f, 0.0f};
const float red_color[3] = {1.0f, 0.0f, 0.0f};
const float blue_color[3] = {0.0f, 0.0f, 1.0f};

// In perspective only the position changes, so false tells the caller that the projection still
// holds. In orthographic mode the box changes too; x and y then end at 0 instead of pos_x0 and
// pos_y0, while z keeps pos_z0. The rotation angles are not touched in either mode.
bool reset_view_to_start()
{
    pos_x = pos_x0;
    pos_y = pos_y0;
    pos_z = pos_z0;
    if (perspective_flag == 1) return false;
    ortho_right = ortho_right0;
    ortho_left = ortho_left0;
    ortho_top = ortho_top0;
    ortho_bottom = ortho_bottom0;
    pos_x = pos_y = 0.0;
    return true;
}

// Derives the flag afresh from color_choice and post_flag, so it has to run after either changes.
// Without a post file, code 7 gives 1, code 13 gives 0, code 17 gives 1 and code 19 gives 0; with
// one, every code below 30 gives 1. Codes from 30 up give 0 in both cases.
void update_before_plain()
{
    before_plain_flag = 0;
    if (color_choice < 10) before_plain_flag = 1;
    if (color_choice >= 16 && color_choice <= 18) before_plain_flag = 1;
    if (post_flag > 0 && color_choice < 30) before_plain_flag = 1;
}

// The step depends on the factor before the addition: below 1 it is 0.1, from 1 on it is
// amplify_size. With amplify_size 5, 0.9 goes to about 1.0 and the next call goes to about 6.
// Turning after_flag on makes the change visible even if the deformed mesh was hidden.
void amplify_up()
{
    if (post_flag == 0) return;
    amplify_step = amplify_size;
    after_flag = 1;
    // 0.9999999999, not 1.0: ten additions of 0.1 fall just short of 1.
    if (amplify_factor < 0.9999999999) amplify_step = 0.1;
    amplify_factor = amplify_factor + amplify_step;
    update_deformed_shape();
}

void amplify_down()
{
    if (post_flag == 0) return;
    amplify_step = amplify_size;
    after_flag = 1;
    // A full step is taken only if it ends at 1 or above, mirroring amplify_up. With amplify_size
    // 5, 6 goes to 1 and then to 0.9, while 5.5 goes to 5.4. The 1e-10 keeps a factor that
    // rounding left just under 6 on the full step.
    if (amplify_factor < amplify_size + 1 - 1e-10) amplify_step = 0.1;
    amplify_factor = amplify_factor - amplify_step;
    // A factor of 0.05 would otherwise become -0.05 and show the deformation reversed.
    if (amplify_factor < 0.0) amplify_factor = 0.0;
    update_deformed_shape();
}

void update_deformed_shape() { update_deformed_shape_with(amplify_factor); }

// Works from coords_before each time, so repeated calls do not add up rounding errors or earlier
// factors. The amplify_factor global is left as it is, which lets a caller show a passing factor
// and return to the old one.
void update_deformed_shape_with(double factor)
{
    // Without a post file coords_after is coords_before: nothing to rebuild.
    if (coords_after == coords_before) return;
    ++shape_generation;
    const long n2 = 2L * node_count;
    for (long i = 0; i < n2; ++i) coords_after[i] = factor * nodal_displacements[i] + coords_before[i];
    // A null force_count counts as no forces.
    const int f = force_count ? *force_count : 0;
    for (int k = 0; k < f; ++k) {
        const long m = force_nodes[k];
        // The tail is the moved node less the arrow vector, which keeps the arrow's head on the
        // node: a node at (4, 1) with vector (0, -2) has its tail at (4, 3). This must follow the
        // loop above, as it reads the new coords_after.
        force_arrow_tails[2 * k] = coords_after[2 * m] - force_arrow_vectors[2 * k];
        force_arrow_tails[2 * k + 1] = coords_after[2 * m + 1] - force_arrow_vectors[2 * k + 1];
    }
}
