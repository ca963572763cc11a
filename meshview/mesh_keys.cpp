/*
 * Turns key codes and menu values into changes of the shared view state, and hands back a
 * key_outcome for whatever needs a GL context or ends the program. Nothing here calls GL: the
 * callback carries out the returned requests, then runs finish_key and asks for a redraw. Keys and
 * menu entries share the prompts and the re-reading of the view settings.
 */
#include "meshview/mesh_keys.h"

#include <cstdio>

#include "analysis/analysis_state.h"
#include "analysis/view_file.h"
#include "meshview/line_tool.h"
#include "meshview/mesh_arrays.h"
#include "meshview/prompts.h"
#include "meshview/view_state.h"
#include "model/model_store.h"

// The menu callback looks a label up as value - 1, so the order here must match the menu_ values:
// menu_quit is 5 and finds "Quit" at index 4.
const char* const menu_labels[menu_entry_count] = {"Jump node", "Jump ele", "Jump Matl", "Re-Param", "Quit"};

namespace {

// Bands are painted on the fills, so solid drawing is switched on too; with solid_flag at 0 the
// new colours would not show.
void choose_colour(int code)
{
    color_choice = code;
    solid_flag = 1;
}

// Works only for flags holding 0 or 1.
void toggle(int& flag) { flag = 1 - flag; }

// Scales about the origin, not the box's centre: by 0.9, edges at -1 and 3 become -0.9 and 2.7.
void scale_ortho_box(double factor)
{
    ortho_left *= factor;
    ortho_right *= factor;
    ortho_bottom *= factor;
    ortho_top *= factor;
}

}  // namespace

bool reread_view_parameters(std::string* problem)
{
    if (problem != nullptr ? !read_view_file(view_file_name, problem) : !qdviewreader()) return false;
    if (qdset(current_boundary_set(), connectivity, coords_after, nodal_forces, force_arrow_vectors, nodal_strain,
              element_strain_bands, nodal_stress, element_stress_bands, nodal_displacements,
              nodal_displacement_bands) == 0)
        std::printf(" Problems with qdset \n");
    // The renderer's colour key includes this count, so raising it makes the next frame rebuild
    // its cached colours even if the colour code is unchanged.
    ++band_generation;
    std::fflush(stdout);
    return true;
}

key_outcome apply_key(unsigned char key)
{
    key_outcome out;
    switch (key) {
    case 27:
        if (line_cancel()) break;  // Esc while choosing a line's ends cancels only that
        out.quit = true;
        out.exit_status = 0;
        break;
    case 'q': out.quit = true; out.exit_status = 1; break;
    case '1': choose_colour(code_strain_xx); break;
    case '2': choose_colour(code_strain_yy); break;
    case '3': choose_colour(code_strain_xy); break;
    case '4': choose_colour(code_strain_1); break;
    case '5': choose_colour(code_strain_2); break;
    case '!': choose_colour(code_stress_xx); break;
    case '@': choose_colour(code_stress_yy); break;
    case '#': choose_colour(code_stress_xy); break;
    case '$': choose_colour(code_stress_1); break;
    case '%': choose_colour(code_stress_2); break;
    case '0': choose_colour(code_disp_x); break;
    case '-': choose_colour(code_disp_y); break;
    case ',': amplify_down(); break;
    case '.': amplify_up(); break;
    case 'a': toggle(after_flag); break;
    case 'b': toggle(before_flag); break;
    case 'c': angle_x = angle_y = angle_z = 0.0; break;
    case 'C': toggle(contour_flag); break;
    case 'd': toggle(applied_disp_flag); break;
    case 'e': element_prompt(); break;
    case 'f': toggle(applied_force_flag); break;
    case 'g': out.reload = true; break;
    case 'h':
        // A new orthographic box only counts once the projection is loaded again.
        out.reshape = reread_view_parameters() && perspective_flag == 0;
        break;
    case 'i':
        // In perspective, moving the model is enough, as every frame applies pos_z; the
        // orthographic box takes effect only through a reshape.
        if (perspective_flag == 1) {
            pos_z += step_z;
        } else {
            scale_ortho_box(0.9);
            out.reshape = true;
        }
        break;
    case 'L': line_key(); break;
    case 'l': outline_mode = (outline_mode + 1) % 3; break;  // all, where visible, none
    case 'm': material_prompt(); break;
    case 'n': node_prompt(); break;
    case 'o':
        if (perspective_flag == 1) {
            pos_z -= step_z;
        } else {
            // Not the exact inverse of "i": 0.9 times 1.1 leaves the box at 0.99 of its size.
            scale_ortho_box(1.1);
            out.reshape = true;
        }
        break;
    case 'p':
        toggle(perspective_flag);
        out.reshape = true;
        pos_x = pos_x0;
        pos_y = pos_y0;
        // The start offsets apply to perspective only; the orthographic view starts centred.
        if (perspective_flag == 0) pos_x = pos_y = 0.0;
        break;
    case 'r':
        toggle(lit_flag);
        // Lit mode draws no markers.
        applied_force_flag = 0;
        // Both marker flags are cleared whichever way lit_flag flips, so leaving lit mode does not
        // bring the markers back.
        applied_disp_flag = 0;
        out.reinit = true;
        break;
    case 't':
        // Like "," and ".": nothing to move without a post file; the motion is the deformed mesh's.
        if (post_flag == 0) break;
        toggle(animation_flag);
        // Stopping the animation leaves the deformed mesh shown.
        if (animation_flag == 1) after_flag = 1;
        out.animate = true;
        break;
    case 'v': out.reshape = reset_view_to_start(); break;
    case 'w': toggle(solid_flag); break;
    case 'x': toggle(axes_flag); break;
    case 'y': out.capture = true; break;
    case 'Y': out.capture_png = true; break;
    default: break;
    }
    return out;
}

void finish_key() { update_before_plain(); }

// The frame translates before it rotates, so a step follows the window's axes however the mesh is
// turned.
void apply_arrow(int code)
{
    switch (code) {
    case arrow_left: pos_x -= step_x; break;
    case arrow_right: pos_x += step_x; break;
    case arrow_up: pos_y += step_y; break;
    case arrow_down: pos_y -= step_y; break;
    default: break;
    }
}

key_outcome apply_menu(int value)
{
    key_outcome out;
    switch (value) {
    case menu_jump_node: node_prompt(); break;
    case menu_jump_ele: element_prompt(); break;
    case menu_jump_matl: material_prompt(); break;
    case menu_reparam: reread_view_parameters(); break;
    case menu_quit: out.quit = true; out.exit_status = 0; break;
    default: break;
    }
    return out;
}
