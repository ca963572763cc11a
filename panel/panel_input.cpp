// Panel buttons: which item a mouse position hits and what it does to the
// view state. Both the press and the release of a click act, so settings are
// applied twice (harmlessly) and step buttons move twice; only Next and Last
// act on the press alone, so one click moves the selection by one place.
#include "analysis/analysis_state.h"
#include "meshview/view_state.h"
#include "model/model_store.h"
#include "panel/panel_state.h"

panel_column panel_hit_column(int x)
{
    if (x < first_column_end) return column_a;
    if (x < second_column_end) return column_b;
    return column_none;
}

int panel_hit_row(int y)
{
    for (int t = 0; t + 2 < panel_row_entries; ++t)
        if (row_top[t + 1] <= y && y < row_top[t + 2]) return t;
    return -1;
}

namespace {

void clear_id_flags()
{
    node_id_flag = 0;
    ele_id_flag = 0;
    matl_id_flag = 0;
}

// The result components below row 28 have wider bands than their text rows;
// the last one is open downward. Returns the colour code, or 0 above them.
int component_code(panel_column column, int y)
{
    struct band { int first_top; int stress_code; int strain_code; };
    // Searched from the lowest band up: the last threshold that y reaches decides.
    static const band bands[] = {
        {40, code_disp_y, code_disp_y},
        {38, code_disp_x, code_disp_x},
        {36, code_stress_2, code_strain_2},
        {33, code_stress_1, code_strain_1},
        {32, code_stress_xy, code_strain_xy},
        {31, code_stress_yy, code_strain_yy},
        {30, code_stress_xx, code_strain_xx},
    };
    for (const band& b : bands)
        if (y >= row_top[b.first_top]) return column == column_a ? b.stress_code : b.strain_code;
    return 0;
}

// The deformed mesh, the undeformed one or both. A mesh whose file is missing
// is never flagged, so the window is never left empty and the lit rows show
// the mesh that is drawn.
void show_meshes(int after, int before)
{
    after_flag = after == 1 && post_flag == 1;
    before_flag = before == 1 && input_flag == 1;
    if (after_flag == 0 && before_flag == 0) {
        after_flag = post_flag == 1;
        before_flag = post_flag == 1 ? 0 : 1;
    }
}

void choose_component(int code)
{
    if (post_flag) {
        after_flag = 1;
        before_flag = 0;
    }
    both_chosen = 0;
    clear_id_flags();
    lit_flag = 0;
    solid_flag = 1;
    color_choice = code;
}

// Node, element or material: one step forward (Next/On) or backward (Last)
// with wrap-around; -1 (nothing chosen) steps to the first or the last item.
void select_item(int& index, int count, int& id_flag, int code, bool solid, bool forward)
{
    applied_disp_flag = 0;
    applied_force_flag = 0;
    clear_id_flags();
    id_flag = 1;
    if (forward) {
        ++index;
        if (index > count - 1) index = 0;
    } else {
        --index;
        if (index < 0) index = count - 1;
    }
    color_choice = code;
    lit_flag = 0;
    if (solid) solid_flag = 1;
    if (both_chosen) {
        show_meshes(0, 1);
        both_chosen = 0;
    }
}

// Returns true when the mesh window's projection must be loaded again.
bool column_a_item(int row)
{
    switch (row) {
    case 2: solid_flag = 1; break;
    case 3: select_item(node_choice, node_count, node_id_flag, code_node, false, true); break;
    case 4: select_item(ele_choice, element_count, ele_id_flag, code_element, true, true); break;
    case 5: select_item(matl_choice, material_count, matl_id_flag, code_material, true, true); break;
    case 6:
        applied_disp_flag = 1;
        clear_id_flags();
        lit_flag = 0;
        break;
    case 7:
        applied_force_flag = 1;
        clear_id_flags();
        lit_flag = 0;
        break;
    case 8: axes_flag = 1; break;
    case 11: angle_x -= 5.0; break;
    case 12: angle_y -= 5.0; break;
    case 13: angle_z -= 5.0; break;
    case 14: angle_x = angle_y = angle_z = 0.0; break;
    case 16: pos_x -= step_x; break;
    case 17: pos_y -= step_y; break;
    case 18: pos_z -= step_z; break;
    case 19:
        // As "v" in the mode in force, seen at once; the box goes back to its
        // start in perspective mode too, where it is not shown.
        ortho_right = ortho_right0;
        ortho_left = ortho_left0;
        ortho_top = ortho_top0;
        ortho_bottom = ortho_bottom0;
        return reset_view_to_start();
    case 23:
        show_meshes(0, 1);
        both_chosen = 0;
        break;
    case 24:
        show_meshes(1, 0);
        both_chosen = 0;
        break;
    case 25:
        show_meshes(1, 1);
        both_chosen = 1;
        break;
    case 26: amplify_up(); break;
    default: break;
    }
    return false;
}

void column_b_item(int row)
{
    switch (row) {
    case 2:
        solid_flag = 0;
        clear_id_flags();
        lit_flag = 0;
        break;
    case 3: select_item(node_choice, node_count, node_id_flag, code_node, false, false); break;
    case 4: select_item(ele_choice, element_count, ele_id_flag, code_element, true, false); break;
    case 5: select_item(matl_choice, material_count, matl_id_flag, code_material, true, false); break;
    case 6: applied_disp_flag = 0; break;
    case 7: applied_force_flag = 0; break;
    case 8: axes_flag = 0; break;
    case 11: angle_x += 5.0; break;
    case 12: angle_y += 5.0; break;
    case 13: angle_z += 5.0; break;
    case 16: pos_x += step_x; break;
    case 17: pos_y += step_y; break;
    case 18: pos_z += step_z; break;
    case 26: amplify_down(); break;
    default: break;
    }
}

}  // namespace

bool panel_click(bool is_left, bool is_press, int x, int y)
{
    bool reproject = false;
    if (is_left) {
        const panel_column column = panel_hit_column(x);
        if (column != column_none) {
            if (const int code = component_code(column, y)) {
                choose_component(code);
            } else {
                const int row = panel_hit_row(y);
                // Next and Last act on the press only: a release there does
                // nothing, even when the press was made elsewhere.
                const bool selection_row = row >= 3 && row <= 5;
                if (is_press || !selection_row) {
                    if (column == column_a)
                        reproject = column_a_item(row);
                    else
                        column_b_item(row);
                }
            }
        }
    }
    panel_refresh();
    return reproject;
}
