// A tiny hand-made model and the start-up view state for the input tests.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "analysis/analysis_state.h"
#include "meshview/mouse_drag.h"
#include "meshview/view_state.h"
#include "model/model_store.h"

// One unit-square element with nodes 0..3; node n moves by (0.1 (n + 1), -0.2).
// One force on node 2. The view parameters are round numbers.
class InputTest : public ::testing::Test {
protected:
    // Coordinates are x, y pairs in node order, so node n sits at entries 2n and 2n + 1. The
    // entries of after stay zero until a test fills them or a key rebuilds the deformed shape.
    std::vector<double> after = std::vector<double>(8), before = {0, 0, 1, 0, 1, 1, 0, 1};
    std::vector<double> forces = std::vector<double>(8), disp = {0.1, -0.2, 0.2, -0.2, 0.3, -0.2, 0.4, -0.2};
    // Five values per node, 4 x 5 = 20; those of node n start at entry 5n.
    std::vector<double> stress = std::vector<double>(20), strain = std::vector<double>(20);
    std::vector<int> conn = {0, 1, 2, 3}, material = {0}, fnodes = {2, -1}, fcount = {1};
    std::vector<int> disp_bands = std::vector<int>(8), pnodes = std::vector<int>(10), pcounts = {0, 0};
    std::vector<band_index> strain_bands = std::vector<band_index>(20), stress_bands = std::vector<band_index>(20);
    // An arrow tail is the displaced node minus the arrow vector. At amplification 3, node 2 moves
    // to (1 + 0.9, 1 - 0.6) = (1.9, 0.4), so its tail is (1.4, 0.15).
    std::vector<double> tails = std::vector<double>(2), vectors = {0.5, 0.25};

    void SetUp() override
    {
        // The counts must match the vector lengths above: 4 nodes with 2 displacements each give
        // dof_count 8.
        element_count = 1;
        node_count = 4;
        material_count = 1;
        mode_count = 0;
        dof_count = 8;
        coords_after = after.data();
        coords_before = before.data();
        nodal_forces = forces.data();
        nodal_displacements = disp.data();
        nodal_stress = stress.data();
        nodal_strain = strain.data();
        connectivity = conn.data();
        element_material = material.data();
        force_nodes = fnodes.data();
        force_count = fcount.data();
        nodal_displacement_bands = disp_bands.data();
        prescribed_nodes = pnodes.data();
        prescribed_counts = pcounts.data();
        element_strain_bands = strain_bands.data();
        element_stress_bands = stress_bands.data();
        force_arrow_tails = tails.data();
        force_arrow_vectors = vectors.data();
        input_flag = 1;
        post_flag = 1;
        chosen_mode = 0;

        // Comes before the assignments below, which then win over whatever start values it sets.
        reset_view_state();

        pos_x0 = 0.5;
        pos_y0 = -0.5;
        pos_z0 = -10.0;
        pos_x = pos_x0;
        pos_y = pos_y0;
        pos_z = pos_z0;
        // The box is 5 by 5 units, the same aspect as the 320 x 320 window, so one unit is 64
        // pixels both ways.
        ortho_left0 = -2.0;
        ortho_right0 = 3.0;
        ortho_bottom0 = -1.0;
        ortho_top0 = 4.0;
        ortho_left = ortho_left0;
        ortho_right = ortho_right0;
        ortho_bottom = ortho_bottom0;
        ortho_top = ortho_top0;
        ortho_near = 0.0;
        // These steps are exact in binary, so tests can compare moved positions with EXPECT_EQ.
        step_x = 0.25;
        step_y = 0.5;
        step_z = 2.0;
        amplify_size = 0.1;
        mesh_width = mesh_height = 320;

        mouse_button = -1;
        mouse_x0 = mouse_y0 = 0;
    }

    void TearDown() override
    {
        // Leave no pointer into this fixture's vectors behind.
        coords_after = coords_before = nodal_forces = nodal_displacements = nullptr;
        nodal_stress = nodal_strain = force_arrow_tails = force_arrow_vectors = nullptr;
        connectivity = element_material = force_nodes = force_count = nullptr;
        nodal_displacement_bands = prescribed_nodes = prescribed_counts = nullptr;
        element_strain_bands = element_stress_bands = nullptr;
        // Zero counts go with the null pointers, so a loop bounded by them does not run.
        element_count = node_count = material_count = dof_count = 0;
    }
};
