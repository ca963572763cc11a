// The plot along a line: ticks, labels, where the curve and the band lines go.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/analysis_state.h"
#include "lineplot/line_plot.h"
#include "meshview/line_tool.h"
#include "tests/meshview/input_fixture.h"

TEST(LinePlot, TicksAreRoundNumbersWithinTheRange)
{
    struct tick_case {
        double lo, hi;
        int most;
        std::vector<double> ticks;
    };
    const std::vector<tick_case> table = {
        {0.0, 10.0, 5, {0, 2, 4, 6, 8, 10}},
        {0.0, 8.7, 4, {0, 5}},
        {-0.013, 0.0125, 6, {-0.01, -0.005, 0, 0.005, 0.01}},
        {3.0, 3.0, 5, {}},  // no range, no ticks
        {-1.2e5, 3.1e5, 4, {0, 2e5}},  // a step of 2e5: four of 1e5 would be too many
    };
    for (const tick_case& c : table) {
        const std::vector<double> t = plot_ticks(c.lo, c.hi, c.most);
        ASSERT_EQ(t.size(), c.ticks.size()) << c.lo << " .. " << c.hi;
        for (std::size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(t[i], c.ticks[i], 1e-12 * (c.hi - c.lo));
    }
    EXPECT_EQ(plot_ticks(-0.3, 0.3, 6)[3], 0.0);  // exactly zero, not a rounding residue: "0.000e+00"
}

TEST(LinePlot, LabelsInThePanelsNumberFormat)
{
    EXPECT_EQ(plot_label(0.0), "0.000e+00");
    EXPECT_EQ(plot_label(-0.0), "0.000e+00");
    EXPECT_EQ(plot_label(12345.678), "1.235e+04");
    EXPECT_EQ(plot_label(-0.005), "-5.000e-03");
}

TEST(LinePlot, CurveStandsWhereTheValuesPutItAndBreaksAtGaps)
{
    const double nan = std::nan("");
    const std::vector<double> d = {0, 1, 2, 3, 4, 5, 6};
    const std::vector<double> v = {1, 2, nan, nan, 3, 2, 1};
    const double bounds[9] = {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4};
    const line_plot p = layout_line_plot(d, v, bounds, "stress XX along the line, deformed mesh", 640, 400);
    ASSERT_EQ(p.curves.size(), 2u);
    ASSERT_EQ(p.curves[0].size(), 4u);
    ASSERT_EQ(p.curves[1].size(), 6u);
    EXPECT_DOUBLE_EQ(p.curves[0][0], p.left);   // distance 0 on the left edge
    EXPECT_DOUBLE_EQ(p.curves[1][4], p.right);  // the last distance on the right edge
    EXPECT_DOUBLE_EQ(p.curves[1][1], p.y_of(3.0));
    // The value range covers the band boundaries, with a margin.
    EXPECT_LT(p.y_of(0.0), p.y_of(4.0));
    EXPECT_GT(p.y_of(0.0), p.bottom);
    EXPECT_LT(p.y_of(4.0), p.top);
    // Nine band lines across the plot area, faint in the colour of the band above each.
    ASSERT_GE(p.lines.size(), 9u);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(p.lines[k].x0, p.left);
        EXPECT_EQ(p.lines[k].x1, p.right);
        EXPECT_NEAR(p.lines[k].y0, p.y_of(bounds[k]), 0.5);
        EXPECT_FLOAT_EQ(p.lines[k].rgb[2], band_colors[k < 8 ? k : 7][2] * 0.45f);
    }
    // The title on top, centred; the tick labels under the x axis and left of the y axis.
    EXPECT_EQ(p.texts[0].text, "stress XX along the line, deformed mesh");
    EXPECT_EQ(p.texts[0].align, 1);
    bool zero_x = false, four_y = false;
    for (const plot_text& t : p.texts) {
        if (t.text == "0.000e+00" && t.align == 1) zero_x = t.x == std::floor(p.left) + 0.5 && t.baseline < p.bottom;
        if (t.text == "4.000e+00" && t.align == 2) four_y = t.x < p.left && std::fabs(t.baseline + 4 - p.y_of(4)) < 1;
    }
    EXPECT_TRUE(zero_x);
    EXPECT_TRUE(four_y);
}

TEST(LinePlot, ConstantValuesGetARangeAroundThem)
{
    const line_plot p = layout_line_plot({0, 1, 2}, {0, 0, 0}, nullptr, "t", 640, 400);
    EXPECT_LT(p.y_min, 0.0);
    EXPECT_GT(p.y_max, 0.0);
    ASSERT_EQ(p.curves.size(), 1u);
    EXPECT_DOUBLE_EQ(p.curves[0][1], p.y_of(0.0));
}

namespace {

class LinePlotTitle : public InputTest {};

}  // namespace

// The title says which mesh the values come from, and by how much the
// deformed one is amplified: the values follow the factor on screen.
TEST_F(LinePlotTitle, SaysTheMeshAndTheAmplification)
{
    line_ends = {0.5, 0.0, 0.5, 1.0};
    line_stage = line_set;
    line_generation = model_generation;
    line_points = 3;
    color_choice = code_stress_xx;
    amplify_factor = 2.5;
    update_deformed_shape();
    EXPECT_EQ(line_mesh_text(), "deformed mesh, amplification 2.5");
    EXPECT_EQ(current_line_plot(640, 400).texts[0].text, "stress XX along the line, deformed mesh, amplification 2.5");
    EXPECT_EQ(line_csv_written_text(), " Line.csv: 3 points along the line, deformed mesh, amplification 2.5");
    before_flag = 1;
    EXPECT_EQ(current_line_plot(640, 400).texts[0].text, "stress XX along the line, undeformed mesh");
}
