// Extremes of every result quantity and the size-dependent view settings
// derived from the extent of the mesh and of its displacements.
#include <cmath>
#include <cstddef>

#include "analysis/analysis_state.h"
#include "analysis/view_file.h"

namespace {

// Running extremes of one quantity with the nodes that hold them. Strict
// comparisons keep the lowest node on ties; the start values make the first
// node replace both ends.
struct extreme {
    double max = -1.0e20;
    double min = 1.0e20;
    int max_node = 0;
    int min_node = 10000000;

    void take(double v, int node)
    {
        if (v > max) {
            max = v;
            max_node = node;
        }
        if (v < min) {
            min = v;
            min_node = node;
        }
    }
};

double larger_abs(double a, double b) { return std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b); }

}  // namespace

int qdparameter(const double* coords_after, const double* nodal_strain, const double* nodal_stress,
                const double* nodal_displacements)
{
    const int n = node_count;

    extreme x, y, ux, uy;
    for (int i = 0; i < n; ++i) {
        const std::size_t k = 2 * static_cast<std::size_t>(i);
        x.take(coords_after[k], i);
        y.take(coords_after[k + 1], i);
        ux.take(nodal_displacements[k], i);
        uy.take(nodal_displacements[k + 1], i);
    }
    coord_x_max = x.max;
    coord_x_min = x.min;
    coord_y_max = y.max;
    coord_y_min = y.min;
    ux_max = ux.max;
    ux_min = ux.min;
    uy_max = uy.max;
    uy_min = uy.min;
    max_abs_displacement = larger_abs(larger_abs(ux_min, ux_max), larger_abs(uy_min, uy_max));

    extreme strain[5], stress[5];
    for (int i = 0; i < n; ++i) {
        const std::size_t k = 5 * static_cast<std::size_t>(i);
        for (int p = 0; p < 5; ++p) {
            strain[p].take(nodal_strain[k + p], i);
            stress[p].take(nodal_stress[k + p], i);
        }
    }
    extreme_node_table nodes;
    nodes[0][0] = ux.min_node;
    nodes[0][1] = ux.max_node;
    nodes[1][0] = uy.min_node;
    nodes[1][1] = uy.max_node;
    for (int p = 0; p < 5; ++p) {
        stress_max[p] = stress[p].max;
        stress_min[p] = stress[p].min;
        strain_max[p] = strain[p].max;
        strain_min[p] = strain[p].min;
        nodes[2 + p][0] = stress[p].min_node;
        nodes[2 + p][1] = stress[p].max_node;
        nodes[7 + p][0] = strain[p].min_node;
        nodes[7 + p][1] = strain[p].max_node;
    }

    // Axes reach past the mesh and always cross the origin.
    axis_x_max = 1.2 * coord_x_max + 1.0;
    axis_y_max = 1.2 * coord_y_max + 1.0;
    axis_x_min = 1.2 * coord_x_min - 1.0;
    axis_y_min = 1.2 * coord_y_min - 1.0;
    if (axis_x_max < 0.0) axis_x_max = -0.1 * axis_x_min;
    if (axis_y_max < 0.0) axis_y_max = -0.1 * axis_y_min;
    if (axis_x_min > 0.0) axis_x_min = -0.1 * axis_x_max;
    if (axis_y_min > 0.0) axis_y_min = -0.1 * axis_y_max;

    tick_x_start = std::trunc(axis_x_min);
    tick_y_start = std::trunc(axis_y_min);
    tick_x_range = std::trunc(axis_x_max - axis_x_min);
    tick_y_range = std::trunc(axis_y_max - axis_y_min);
    const double span = tick_x_range < tick_y_range ? tick_y_range : tick_x_range;
    tick_spacing = 0.1;
    if (span > 1.0) tick_spacing = 1.0;
    if (span > 10.0) tick_spacing = 10.0;
    if (span > 100.0) tick_spacing = 100.0;
    if (span > 1000.0) tick_spacing = 1000.0;
    if (span > 10000.0) tick_spacing = 10000.0;
    reference_length = 0.05 * span;
    axis_z_max = reference_length;
    axis_z_min = -reference_length;
    ortho_near = 0.0;

    // The largest displacement, amplified, is half a reference length long.
    amplify_size = (0.5 * reference_length) / (max_abs_displacement + 1.0e-20);

    const double dx = 0.1 * (coord_x_max - coord_x_min);
    frame_right = coord_x_max + dx;
    frame_left = coord_x_min - dx;
    const double dy = 0.1 * (coord_y_max - coord_y_min);
    frame_top = coord_y_max + dy;
    frame_bottom = coord_y_min - dy;
    const double width = frame_right - frame_left;
    const double height = frame_top - frame_bottom;
    frame_size = height > width ? height : width;

    // A square box anchored at the frame's lower left corner, one unit outside it.
    ortho_right = ortho_right0 = frame_left + frame_size + 1.0;
    ortho_left = ortho_left0 = frame_left - 1.0;
    ortho_top = ortho_top0 = frame_bottom + frame_size + 1.0;
    ortho_bottom = ortho_bottom0 = frame_bottom - 1.0;

    step_x = 0.05 * width;
    step_y = 0.05 * height;
    step_z = 0.2 * (step_x + step_y);

    pos_x = pos_x0 = -0.5 * (frame_left + frame_right);
    pos_y = pos_y0 = -0.5 * (frame_bottom + frame_top);
    pos_z = pos_z0 = -20.0 * reference_length;

    mesh_width = mesh_height = 320;

    // An unwritable file costs the user the editable copy, not the settings.
    write_view_file(nodes);
    return 1;
}
