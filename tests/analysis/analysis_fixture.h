// Small hand-made models for the analysis tests, built straight into the store.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "model/model_store.h"

namespace analysis_test {

// Allocates the store for the given counts (zero-filled) and lays it out.
inline void make_store(int nodes, int elements, int forces)
{
    node_count = nodes;
    element_count = elements;
    material_count = 1;
    dof_count = 2 * nodes;
    post_flag = 1;
    input_flag = 1;
    qdMemory(&nodal_double_block, store_doubles_needed(), &model_int_block, store_ints_needed(), &material_props,
             static_cast<std::size_t>(material_count), &prescribed_block, static_cast<std::size_t>(nodes) + 2,
             &nodal_result_block, 2 * static_cast<std::size_t>(nodes));
    qdMemory_gr(&element_strain_bands, &element_stress_bands, static_cast<std::size_t>(elements));
    layout_store();
    *force_count = forces;
    force_nodes[forces] = -1;
    qdMemory2_gr(&force_arrow_block, 2 * static_cast<std::size_t>(forces));
    layout_force_arrows();
}

// A structured plate of nx by ny elements spanning [x0, x1] by [y0, y1].
inline void make_plate(int nx, int ny, double x0, double x1, double y0, double y1, int forces = 0)
{
    make_store((nx + 1) * (ny + 1), nx * ny, forces);
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const int n = j * (nx + 1) + i;
            coords_after[2 * n] = coords_before[2 * n] = x0 + (x1 - x0) * i / nx;
            coords_after[2 * n + 1] = coords_before[2 * n + 1] = y0 + (y1 - y0) * j / ny;
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int e = j * nx + i;
            const int n = j * (nx + 1) + i;
            connectivity[4 * e] = n;
            connectivity[4 * e + 1] = n + 1;
            connectivity[4 * e + 2] = n + nx + 2;
            connectivity[4 * e + 3] = n + nx + 1;
        }
}

inline int run_qdparameter() { return qdparameter(coords_after, nodal_strain, nodal_stress, nodal_displacements); }

inline int run_qdset()
{
    return qdset(current_boundary_set(), connectivity, coords_after, nodal_forces, force_arrow_vectors, nodal_strain,
                 element_strain_bands, nodal_stress, element_stress_bands, nodal_displacements,
                 nodal_displacement_bands);
}

// The unit square of one element with hand-picked results; its qdview.dat
// is spelled out in the tests.
inline void make_unit_square()
{
    make_plate(1, 1, 0.0, 1.0, 0.0, 1.0);
    // Plate node order: 0 (0,0), 1 (1,0), 2 (0,1), 3 (1,1); renumber to go round the square.
    const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const double disp[4][2] = {{0, 0}, {0.001, 0}, {0.001, -0.002}, {0, -0.002}};
    const double stress[4][5] = {{10, -5, 0, 12, -7}, {20, -5, 1.5, 25, -8}, {30, 5, -1.5, 31, -6}, {40, 15, 0, 41, -9}};
    for (int n = 0; n < 4; ++n) {
        coords_after[2 * n] = coords_before[2 * n] = xy[n][0];
        coords_after[2 * n + 1] = coords_before[2 * n + 1] = xy[n][1];
        nodal_displacements[2 * n] = disp[n][0];
        nodal_displacements[2 * n + 1] = disp[n][1];
        for (int p = 0; p < 5; ++p) {
            nodal_stress[5 * n + p] = stress[n][p];
            nodal_strain[5 * n + p] = stress[3 - n][p] * 1.0e-4;
        }
        connectivity[n] = n;
    }
}

}  // namespace analysis_test
