// Panel read-outs, rebuilt from the view state after every panel mouse event:
// the value cells, the option highlights and the colour scale (band
// boundaries of the chosen component, or the chosen node, element or material).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/analysis_state.h"
#include "meshview/view_state.h"
#include "model/model_store.h"
#include "panel/panel_state.h"

namespace {

// A value cell has room for 12 characters, which fit right of the Rotate,
// Move and Amplify words up to the panel's right edge. The cell follows its
// label ("Posit z:") without a blank of its own, so a value wider than
// "%8.2f " gets one in front; values too wide for the cell then switch to an
// exponent form (its trailing blank dropped last), so a number is never cut.
void write_cell(char (&cell)[panel_cell_size], double value)
{
    constexpr int room = static_cast<int>(sizeof cell);
    auto fits = [](int n) { return n > 0 && n < room; };
    if (fits(std::snprintf(cell, sizeof cell, "%8.2f ", value)) && cell[0] == ' ') return;
    if (fits(std::snprintf(cell, sizeof cell, " %.2f ", value))) return;
    if (fits(std::snprintf(cell, sizeof cell, " %.3e ", value))) return;
    std::snprintf(cell, sizeof cell, " %.3e", value);
}

void set_label(int k, const char* text) { std::snprintf(scale_labels[k], scale_label_size, "%s", text); }
void set_label_value(int k, double v) { std::snprintf(scale_labels[k], scale_label_size, "%10.3e ", v); }
void set_label_number(int k, int v) { std::snprintf(scale_labels[k], scale_label_size, "%4d ", v); }

// Two node numbers of an element. Very large numbers do not fit one label
// beside the swatches: the second then goes to the (blank) label below.
void set_label_pair(int k, int a, int b)
{
    const int n = std::snprintf(scale_labels[k], scale_label_size, "%4d,%4d ", a, b);
    if (n >= 0 && n < scale_label_size) return;
    std::snprintf(scale_labels[k], scale_label_size, "%4d,", a);
    if (k + 1 < scale_label_count) std::snprintf(scale_labels[k + 1], scale_label_size, "%4d ", b);
}

struct component_row {
    int code;
    const char* title;
    int lit_row;
    int column;  // 1 strain, 2 stress, 0 neither
    int component;  // 0..4 for stress and strain, -1 ux, -2 uy
};

const component_row components[] = {
    {code_strain_xx, "strain XX", 29, 1, 0}, {code_strain_yy, "strain YY", 30, 1, 1},
    {code_strain_xy, "strain XY", 31, 1, 2}, {code_strain_1, "strain I", 34, 1, 3},
    {code_strain_2, "strain II", 35, 1, 4},  {code_stress_xx, "stress XX", 29, 2, 0},
    {code_stress_yy, "stress YY", 30, 2, 1}, {code_stress_xy, "stress XY", 31, 2, 2},
    {code_stress_1, "stress I", 34, 2, 3},   {code_stress_2, "stress II", 35, 2, 4},
    {code_disp_x, "disp X", 38, 0, -1},      {code_disp_y, "disp Y", 39, 0, -2},
};

double boundary(const component_row& c, int row)
{
    switch (c.column) {
    case 1: return strain_bound[row][c.component];
    case 2: return stress_bound[row][c.component];
    default: return c.component == -1 ? ux_bound[row] : uy_bound[row];
    }
}

// The boundaries come from adding the band width eight times, so one that
// should be zero can come out as rounding residue such as -1.735e-18. Far
// below what four digits show against the band limits, it is shown as 0.
double shown_boundary(const component_row& c, int row)
{
    const double b = boundary(c, row);
    const double limits = std::fmax(std::fabs(boundary(c, 0)), std::fabs(boundary(c, 8)));
    return std::fabs(b) <= 1e-12 * limits ? 0.0 : b;
}

void show_component(const component_row& c)
{
    std::snprintf(scale_title, sizeof scale_title, "%s", c.title);
    row_lit[c.lit_row] = 1;
    strain_column_lit = c.column == 1;
    stress_column_lit = c.column == 2;
    // The mesh shows a result, not a highlight, however it was chosen (a key, the panel).
    node_id_flag = ele_id_flag = matl_id_flag = 0;
    // Label 0, beside the top edge of band 7, holds the largest boundary.
    for (int j = 0; j <= 8; ++j) set_label_value(2 * j, shown_boundary(c, 8 - j));
}

bool in_range(int index, int count) { return index >= 0 && index < count; }

void show_material()
{
    std::snprintf(scale_title, sizeof scale_title, "%s", "Material");
    if (!in_range(matl_choice, material_count) || !material_props) return;
    const double* p = material_props + 3L * matl_choice;
    set_label_number(0, matl_choice);
    set_label(1, "Emod");
    set_label_value(2, p[0]);
    set_label(3, "Poisson");
    set_label_value(4, p[1]);
    set_label(5, "Mass");
    set_label_value(6, p[2]);
}

void show_node()
{
    std::snprintf(scale_title, sizeof scale_title, "%s", "Node");
    const double* coords = after_flag ? coords_after : coords_before;
    if (!in_range(node_choice, node_count) || !coords) return;
    set_label_number(0, node_choice);
    set_label(2, "coord x");
    set_label_value(4, coords[2L * node_choice]);
    set_label(6, "coord y");
    set_label_value(8, coords[2L * node_choice + 1]);
    set_label(10, "coord z");
    set_label_value(12, 0.0);
}

void show_element()
{
    std::snprintf(scale_title, sizeof scale_title, "%s", "Element");
    if (!in_range(ele_choice, element_count) || !element_material || !connectivity) return;
    const int* corners = connectivity + 4L * ele_choice;
    set_label_number(0, ele_choice);
    set_label(2, "Material");
    set_label_number(4, element_material[ele_choice]);
    set_label(6, "Connect");
    set_label_pair(8, corners[0], corners[1]);
    set_label_pair(10, corners[2], corners[3]);
}

}  // namespace

const char* component_title(int code)
{
    for (const component_row& c : components)
        if (c.code == code) return c.title;
    return nullptr;
}

bool component_boundaries(int code, double (&bounds)[9])
{
    for (const component_row& c : components)
        if (c.code == code) {
            for (int row = 0; row <= 8; ++row) bounds[row] = shown_boundary(c, row);
            return true;
        }
    return false;
}

void panel_refresh()
{
    panel_readouts();
    update_before_plain();
}

void panel_readouts()
{
    write_cell(angle_cells[0], angle_x);
    write_cell(angle_cells[1], angle_y);
    write_cell(angle_cells[2], angle_z);
    write_cell(position_cells[0], pos_x);
    write_cell(position_cells[1], pos_y);
    write_cell(position_cells[2], pos_z);
    write_cell(amplify_cell, amplify_factor);

    for (int r = 29; r < panel_rows; ++r) row_lit[r] = 0;
    scale_title[0] = '\0';
    for (int k = 0; k < scale_label_count; ++k) set_label(k, " ");

    bool is_component = false;
    for (const component_row& c : components) {
        if (c.code == color_choice) {
            show_component(c);
            is_component = true;
        }
    }
    if (!is_component && color_choice >= code_material && color_choice <= code_element) {
        strain_column_lit = 0;
        stress_column_lit = 0;
        node_id_flag = color_choice == code_node;
        ele_id_flag = color_choice == code_element;
        matl_id_flag = color_choice == code_material;
        if (color_choice == code_material) show_material();
        if (color_choice == code_node) show_node();
        if (color_choice == code_element) show_element();
    }

    row_lit[2] = solid_flag;
    row_lit[3] = node_id_flag;
    row_lit[4] = ele_id_flag;
    row_lit[5] = matl_id_flag;
    row_lit[6] = applied_disp_flag;
    row_lit[7] = applied_force_flag;
    row_lit[8] = axes_flag;
    row_lit[23] = before_flag;
    row_lit[24] = after_flag;
    row_lit[25] = both_chosen;
}
