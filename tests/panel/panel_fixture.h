// A small loaded analysis and a fresh view and panel state for each test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "analysis/analysis_state.h"
#include "meshview/view_state.h"
#include "model/model_store.h"
#include "panel/panel_state.h"

// Six nodes, two elements, two materials; every value is distinct so a
// read-out that picks the wrong entry shows it.
struct PanelModel {
    double before[12] = {0, 0, 1, 0, 2, 0, 0, 1, 1, 1, 2, 1};
    double displacement[12] = {0, 0, 0.5, 0.25, 1, 0.5, 0, -0.125, 0.5, 0.75, 1, 1.5};
    double after[12] = {};
    int connect[8] = {0, 1, 4, 3, 1, 2, 5, 4};
    int material_of[2] = {1, 0};
    double props[6] = {2.1e11, 0.3, 7850.0, 7.0e10, 0.33, 2700.0};
    int forces = 0;
};

class PanelTest : public ::testing::Test {
protected:
    PanelModel model;

    void SetUp() override
    {
        element_count = 2;
        node_count = 6;
        material_count = 2;
        coords_before = model.before;
        coords_after = model.after;
        nodal_displacements = model.displacement;
        connectivity = model.connect;
        element_material = model.material_of;
        material_props = model.props;
        force_count = &model.forces;
        for (int i = 0; i < 12; ++i) model.after[i] = model.before[i] + model.displacement[i];
        input_flag = 1;
        post_flag = 1;

        reset_view_state();
        amplify_size = 10.0;
        pos_x = pos_x0 = 1.0;
        pos_y = pos_y0 = 0.5;
        pos_z = pos_z0 = -6.0;
        step_x = 0.25;
        step_y = 0.125;
        step_z = 2.0;
        ortho_left = ortho_left0 = -3.0;
        ortho_right = ortho_right0 = 3.0;
        ortho_bottom = ortho_bottom0 = -2.0;
        ortho_top = ortho_top0 = 2.0;
        for (int k = 0; k < 9; ++k) {
            ux_bound[k] = -1.0 + 0.25 * k;
            uy_bound[k] = 100.0 * k;
            for (int c = 0; c < 5; ++c) {
                strain_bound[k][c] = (c + 1) * 1e-4 * k;
                stress_bound[k][c] = -(c + 1) * 1e6 + 1e5 * k;
            }
        }

        for (int& lit : row_lit) lit = 0;
        stress_column_lit = strain_column_lit = both_chosen = 0;
        ASSERT_EQ(ControlDimInit(), 1);
        panel_layout_reshape(350, 700);
    }

    // A full click (press, then release) at one place with the left button.
    static void click(int x, int y)
    {
        panel_click(true, true, x, y);
        panel_click(true, false, x, y);
    }
};

// Centre of text row t's click band and of the two columns, at scale 1.
constexpr int row_y(int t) { return 15 * t + 17; }
constexpr int col_a = 25;
constexpr int col_b = 80;
