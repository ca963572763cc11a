// The read-outs after a panel event: value cells, colour-scale title and
// labels, and the highlight flags, for every colour code and every read-out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/panel/panel_fixture.h"

namespace {

// Returns a std::string so that == compares characters; two char arrays would compare addresses.
std::string label(int k) { return scale_labels[k]; }

// Expected text of a boundary: at least ten characters, right-aligned, plus one blank. 1.0 becomes
// " 1.000e+00 ", and a minus sign takes the leading place.
std::string e10(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%10.3e ", v);
    return text;
}

// Checks that labels outside the list hold a single blank, not an empty string. An empty list
// demands that the whole scale is blank.
void expect_blank_labels_except(std::initializer_list<int> used)
{
    for (int k = 0; k < scale_label_count; ++k) {
        bool is_used = false;
        for (int u : used) is_used = is_used || u == k;
        if (!is_used) {
            EXPECT_EQ(label(k), " ") << "label " << k;
        }
    }
}

}  // namespace

TEST_F(PanelTest, EveryComponentShowsItsBoundariesTitleAndHighlight)
{
    // row is the text row to be lit; the two flags tell which column header goes with it, and both
    // are 0 for displacements.
    struct Case { int code; const char* title; int row; int strain_lit; int stress_lit; };
    // A stress code is the matching strain code plus 9: strain XY is 4, stress XY 13. Each pair
    // shares a row, so the row alone does not tell them apart.
    const Case cases[] = {
        {1, "strain XX", 29, 1, 0},  {2, "strain YY", 30, 1, 0},  {4, "strain XY", 31, 1, 0},
        {7, "strain I", 34, 1, 0},   {8, "strain II", 35, 1, 0},  {10, "stress XX", 29, 0, 1},
        {11, "stress YY", 30, 0, 1}, {13, "stress XY", 31, 0, 1}, {16, "stress I", 34, 0, 1},
        {17, "stress II", 35, 0, 1}, {19, "disp X", 38, 0, 0},    {20, "disp Y", 39, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Start from the opposite column lit and stale labels, which the refresh must clear.
        strain_column_lit = !c.strain_lit;
        stress_column_lit = !c.stress_lit;
        // Lights all the result rows beforehand, so the refresh has to switch off the others as
        // well as light its own.
        for (int r = 29; r < panel_rows; ++r) row_lit[r] = 1;
        // Label 1 lies between two boundaries and must be blank for a result, so leftover text
        // there would be caught below.
        std::snprintf(scale_labels[1], scale_label_size, "stale");
        color_choice = c.code;
        panel_refresh();
        EXPECT_STREQ(scale_title, c.title);
        for (int r = 29; r < panel_rows; ++r) EXPECT_EQ(row_lit[r], r == c.row ? 1 : 0) << "row " << r;
        EXPECT_EQ(strain_column_lit, c.strain_lit);
        EXPECT_EQ(stress_column_lit, c.stress_lit);
        // Nine boundaries go to the even labels from the highest index down: label 0 shows
        // boundary 8 and label 16 boundary 0.
        for (int j = 0; j <= 8; ++j) {
            // Second index of the bound tables: XX 0, YY 1, XY 2, I 3, II 4. For displacements the
            // value is computed too but not used, since those tables have one index.
            const int component = c.code == 1 || c.code == 10 ? 0
                                : c.code == 2 || c.code == 11 ? 1
                                : c.code == 4 || c.code == 13 ? 2
                                : c.code == 7 || c.code == 16 ? 3 : 4;
            const double want = c.code < 10 ? strain_bound[8 - j][component]
                              : c.code < 19 ? stress_bound[8 - j][component]
                              : c.code == 19 ? ux_bound[8 - j] : uy_bound[8 - j];
            EXPECT_EQ(label(2 * j), e10(want)) << "label " << 2 * j;
        }
        expect_blank_labels_except({0, 2, 4, 6, 8, 10, 12, 14, 16});
    }
}

TEST_F(PanelTest, BoundaryLabelsHoldTheExactText)
{
    color_choice = code_disp_x;  // ux_bound = -1, -0.75, ..., 1
    panel_refresh();
    EXPECT_EQ(label(0), " 1.000e+00 ");
    // Label 2 is boundary 7: -1 + 0.25 * 7 = 0.75.
    EXPECT_EQ(label(2), " 7.500e-01 ");
    EXPECT_EQ(label(8), " 0.000e+00 ");
    EXPECT_EQ(label(16), "-1.000e+00 ");
    color_choice = code_stress_xx;  // stress_bound[k][0] = -1e6 + 1e5 k
    panel_refresh();
    // Label 0 is boundary 8: -1e6 + 8 * 1e5 = -2e5.
    EXPECT_EQ(label(0), "-2.000e+05 ");
    EXPECT_EQ(label(16), "-1.000e+06 ");
}

// Band limits -0.3 and 0.5: adding the band width 0.1 three times to -0.3
// leaves 2.8e-17 where the boundary is 0; the label shows 0 and the
// boundary itself keeps its value. A true small boundary is shown as it is.
TEST_F(PanelTest, RoundingResidueOfAZeroBoundaryShowsAsZero)
{
    struct limits_case {
        double lo, hi;
        int zero_row;  // boundary that is zero but for rounding, -1 for none
    };
    // The last case has genuine boundaries from 1e-20 to about 9e-20. A fixed cut-off such as
    // 1e-12 would wrongly blank them to zero, so smallness has to be judged against the range
    // shown.
    for (const limits_case& lc : {limits_case{-0.3, 0.5, 3}, limits_case{-0.03, 0.05, 3},
                                  limits_case{-0.7, 0.1, 7}, limits_case{-0.9, 0.3, 6},
                                  limits_case{1.0e-20, 8.0e-20, -1}}) {
        SCOPED_TRACE(std::to_string(lc.lo) + " to " + std::to_string(lc.hi));
        // For -0.3 to 0.5 this is 0.8 / 8 = 0.1. The added 1e-20 vanishes there but matters in the
        // last case: (7e-20 + 1e-20) / 8 = 1e-20.
        const double width = (lc.hi - lc.lo + 1.0e-20) * 0.125;
        ux_bound[0] = lc.lo;
        // Adds step by step on purpose: the accumulated rounding is what leaves the residue under
        // test.
        for (int k = 1; k <= 8; ++k) ux_bound[k] = ux_bound[k - 1] + width;
        if (lc.zero_row >= 0) {
            // Stops the test if the sum happens to be exactly 0, because the label check would
            // then prove nothing.
            ASSERT_NE(ux_bound[lc.zero_row], 0.0) << "the case must carry residue";
        }
        const double kept = lc.zero_row >= 0 ? ux_bound[lc.zero_row] : 0.0;
        color_choice = code_disp_x;
        panel_refresh();
        for (int k = 0; k <= 8; ++k) {
            char want[32];
            std::snprintf(want, sizeof want, "%10.3e ", k == lc.zero_row ? 0.0 : ux_bound[k]);
            EXPECT_EQ(label(2 * (8 - k)), want) << "boundary " << k;
        }
        if (lc.zero_row >= 0) {
            // Exact comparison: the zero is for display, and the boundary array must come through
            // the refresh unaltered.
            EXPECT_EQ(ux_bound[lc.zero_row], kept);
        }
    }
}

TEST_F(PanelTest, MaterialNodeAndElementReadOuts)
{
    // Each material takes three entries of props, so material 1 reads 7.0e10, 0.33 and 2700 from
    // indices 3 to 5.
    matl_choice = 1;
    color_choice = code_material;
    panel_refresh();
    EXPECT_STREQ(scale_title, "Material");
    EXPECT_EQ(label(0), "   1 ");
    EXPECT_EQ(label(1), "Emod");
    EXPECT_EQ(label(2), " 7.000e+10 ");
    EXPECT_EQ(label(3), "Poisson");
    EXPECT_EQ(label(4), " 3.300e-01 ");
    EXPECT_EQ(label(5), "Mass");
    EXPECT_EQ(label(6), " 2.700e+03 ");
    expect_blank_labels_except({0, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(matl_id_flag, 1);
    // A sum of flags that are 0 or 1 is 0 just when both are 0.
    EXPECT_EQ(node_id_flag + ele_id_flag, 0);
    EXPECT_EQ(row_lit[5], 1);
    EXPECT_EQ(row_lit[3] + row_lit[4], 0);

    // The node shows its deformed position while the deformed mesh is drawn.
    node_choice = 5;
    color_choice = code_node;
    panel_refresh();
    EXPECT_STREQ(scale_title, "Node");
    EXPECT_EQ(label(0), "   5 ");
    EXPECT_EQ(label(2), "coord x");
    // Node 5 lies at (2, 1) and is displaced by (1, 1.5), which gives 3 and 2.5. The stored pairs
    // have no z, and the label shows 0.
    EXPECT_EQ(label(4), " 3.000e+00 ");
    EXPECT_EQ(label(6), "coord y");
    EXPECT_EQ(label(8), " 2.500e+00 ");
    EXPECT_EQ(label(10), "coord z");
    EXPECT_EQ(label(12), " 0.000e+00 ");
    expect_blank_labels_except({0, 2, 4, 6, 8, 10, 12});
    EXPECT_EQ(row_lit[3], 1);
    EXPECT_EQ(row_lit[5], 0);
    EXPECT_EQ(strain_column_lit + stress_column_lit, 0);
    // Same node, now with the undeformed mesh drawn: the labels must fall back to 2 and 1.
    after_flag = 0;
    before_flag = 1;
    panel_refresh();
    EXPECT_EQ(label(4), " 2.000e+00 ");
    EXPECT_EQ(label(8), " 1.000e+00 ");

    ele_choice = 1;
    color_choice = code_element;
    panel_refresh();
    EXPECT_STREQ(scale_title, "Element");
    EXPECT_EQ(label(0), "   1 ");
    EXPECT_EQ(label(2), "Material");
    // Element 1 has material 0 although its own index is 1, so showing the element number by
    // mistake would fail.
    EXPECT_EQ(label(4), "   0 ");
    EXPECT_EQ(label(6), "Connect");
    // Four nodes per element: element 1 starts at index 4 of the connectivity, and its nodes 1, 2,
    // 5, 4 are shown in pairs in stored order.
    EXPECT_EQ(label(8), "   1,   2 ");
    EXPECT_EQ(label(10), "   5,   4 ");
    expect_blank_labels_except({0, 2, 4, 6, 8, 10});
    EXPECT_EQ(row_lit[4], 1);
    // Highlights colour the undeformed mesh by code, never plain.
    EXPECT_EQ(before_plain_flag, 0);
    for (int r = 29; r < panel_rows; ++r) EXPECT_EQ(row_lit[r], 0) << r;
}

TEST_F(PanelTest, IndexOutsideTheArraysShowsBlankLabels)
{
    // index points at the view global to be overwritten, so one loop serves nodes, elements and
    // materials.
    struct Case { int code; int* index; int value; const char* title; };
    // Covers one below the first index and one past the last. The smallest int is written as
    // -2147483647 - 1 because 2147483648 does not fit an int; doubling such an index before
    // checking it would overflow.
    const Case cases[] = {
        {code_node, &node_choice, -1, "Node"},         {code_node, &node_choice, 6, "Node"},
        {code_element, &ele_choice, -1, "Element"},    {code_element, &ele_choice, 2, "Element"},
        {code_material, &matl_choice, -1, "Material"}, {code_material, &matl_choice, 2, "Material"},
        {code_node, &node_choice, -2147483647 - 1, "Node"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + std::to_string(c.value));
        *c.index = c.value;
        color_choice = c.code;
        panel_refresh();
        EXPECT_STREQ(scale_title, c.title);
        // Even the number in label 0 stays blank, while the title still names the chosen kind.
        expect_blank_labels_except({});
    }
    // Without a material table at all (none in the model) nothing is read either.
    material_props = nullptr;
    // A valid index again, so the null table is the sole reason for the blank labels.
    matl_choice = 0;
    color_choice = code_material;
    panel_refresh();
    expect_blank_labels_except({});
}

TEST_F(PanelTest, CellsShowAnglesPositionsAndAmplification)
{
    angle_x = 10.0;
    angle_y = -372.5;
    angle_z = 0.004;
    pos_x = 12345.678;
    pos_y = -9999.994;
    pos_z = 99999.99;
    amplify_factor = 0.9;
    panel_refresh();
    // Eight places and a trailing blank: 10 prints as three blanks, "10.00" and a blank.
    EXPECT_STREQ(angle_cells[0], "   10.00 ");
    EXPECT_STREQ(angle_cells[1], " -372.50 ");
    EXPECT_STREQ(angle_cells[2], "    0.00 ");
    // Values that fill the eight places get a blank in front: "Posit x: 12345.68".
    EXPECT_STREQ(position_cells[0], " 12345.68 ");
    EXPECT_STREQ(position_cells[1], " -9999.99 ");
    EXPECT_STREQ(position_cells[2], " 99999.99 ");
    EXPECT_STREQ(amplify_cell, "    0.90 ");
}

TEST_F(PanelTest, TooWideValuesStayWholeAndInsideTheirCells)
{
    angle_x = 1234567.891;     // wider than "%8.2f ": a blank in front, still 12 characters
    angle_y = -12345678.5;     // 14 characters with the blank: exponent form
    angle_z = 1e300;
    pos_x = -1.5e308;          // the exponent form without its trailing blank
    pos_y = 123456789.0;
    pos_z = -12000.5;          // a viewing distance of a large model
    amplify_factor = 100000.0;
    panel_refresh();
    // Ten digits and signs would not fit the usual eight places; with a blank on each side the
    // text is 12 characters, the longest form accepted here.
    EXPECT_STREQ(angle_cells[0], " 1234567.89 ");
    EXPECT_STREQ(angle_cells[1], " -1.235e+07 ");
    EXPECT_STREQ(angle_cells[2], " 1.000e+300 ");
    // The exponent form is 11 characters and the leading blank makes 12, so the trailing blank is
    // given up to keep the number whole.
    EXPECT_STREQ(position_cells[0], " -1.500e+308");
    EXPECT_STREQ(position_cells[1], " 1.235e+08 ");
    EXPECT_STREQ(position_cells[2], " -12000.50 ");
    EXPECT_STREQ(amplify_cell, " 100000.00 ");
    const char* cells[] = {angle_cells[0],    angle_cells[1],    angle_cells[2], position_cells[0],
                           position_cells[1], position_cells[2], amplify_cell};
    // Strictly less, because the terminating zero needs a place in the cell too.
    for (const char* cell : cells)
        EXPECT_LT(std::strlen(cell), static_cast<std::size_t>(panel_cell_size));
}

TEST_F(PanelTest, HugeNodeNumbersSplitAcrossTwoLabels)
{
    int big[8] = {1234567, 7654321, 99999, 100000, 0, 0, 0, 0};
    connectivity = big;
    ele_choice = 0;
    color_choice = code_element;
    panel_refresh();
    // Joined, the first pair would take 16 characters, but a label of 14 bytes holds 13 and the
    // terminator. It is therefore split after the comma onto the next, normally blank, label.
    EXPECT_EQ(label(8), "1234567,");
    EXPECT_EQ(label(9), "7654321 ");
    // Exactly 13 characters with the trailing blank, so this pair still fits on one label and
    // label 11 stays blank.
    EXPECT_EQ(label(10), "99999,100000 ");
    EXPECT_EQ(label(11), " ");
    // The extreme: every label stays terminated inside its 14 bytes.
    int worst[8] = {-2147483647 - 1, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1, 0, 0, 0, 0};
    connectivity = worst;
    // Element 0 is still chosen, so its material number is pushed to the longest int as well.
    element_material[0] = -2147483647 - 1;
    panel_refresh();
    EXPECT_EQ(label(4), "-2147483648 ");
    EXPECT_EQ(label(8), "-2147483648,");
    EXPECT_EQ(label(9), "-2147483648 ");
}

TEST_F(PanelTest, OptionHighlightsFollowTheViewState)
{
    solid_flag = 0;
    applied_disp_flag = 1;
    applied_force_flag = 1;
    axes_flag = 1;
    before_flag = 1;
    after_flag = 1;
    both_chosen = 1;
    panel_refresh();
    // Lit are rows 6 to 8 for the markers and axes, 23 to 25 for both meshes and the Both button,
    // and 29 for the strain XX colour. Row 2 stays dark because Solid is off.
    const int want[panel_rows] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int r = 0; r < panel_rows; ++r) EXPECT_EQ(row_lit[r], want[r]) << "row " << r;
    EXPECT_EQ(before_plain_flag, 1);  // strain xx with a post file
}

TEST_F(PanelTest, ChosenItemKeepsItsIdFlagThroughSolidOffAndMarkers)
{
    click(col_a, row_y(3));  // node 0
    click(col_b, row_y(2));  // Solid off clears the id flags...
    // The colour code still says node, and the refresh derives the id flag from it, so clearing
    // the flag alone does not end a selection.
    EXPECT_EQ(node_id_flag, 1);  // ...but the refresh puts the chosen kind back
    EXPECT_EQ(row_lit[3], 1);
    EXPECT_EQ(row_lit[2], 0);
    click(col_a, row_y(6));  // Applied Disp on
    EXPECT_EQ(node_id_flag, 1);
    EXPECT_EQ(row_lit[6], 1);
    EXPECT_STREQ(panel_text[3][0], " On          ");  // the drawing rewrites it, not the refresh
    // Without this call the row would be lit and still read On, as the words change at drawing
    // time.
    panel_layout_redraw();
    EXPECT_STREQ(panel_text[3][0], "Next   Last  ");
}

TEST_F(PanelTest, StrainAfterStressMovesTheColumnHighlight)
{
    click(col_a, row_y(29));
    EXPECT_EQ(row_lit[29], 1);
    EXPECT_EQ(stress_column_lit, 1);
    EXPECT_EQ(strain_column_lit, 0);
    // Same row, other column: row_lit[29] stays 1, so the move is visible just in the two column
    // flags.
    click(col_b, row_y(29));
    EXPECT_EQ(row_lit[29], 1);
    EXPECT_EQ(stress_column_lit, 0);
    EXPECT_EQ(strain_column_lit, 1);
    // Row 38 gives disp X from either column, and neither the stress nor the strain header may
    // stay lit.
    click(col_b, row_y(38));
    EXPECT_EQ(row_lit[29], 0);
    EXPECT_EQ(row_lit[38], 1);
    EXPECT_EQ(stress_column_lit + strain_column_lit, 0);
}
