// Panel geometry at the design size, at half size, clipped small and larger
// than the design; and the fixed texts character for character.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "panel/panel_state.h"
#include "tests/panel/panel_fixture.h"

namespace {

// Expected layout for one window size. Lists hold the first few entries and a separate field holds
// entry 46, so an error that grows with the row number shows without listing the whole table.
struct Geometry {
    int width, height;
    double scale;
    std::vector<int> row_top_head;  // row_top[0..]
    int row_top_46;
    std::vector<int> baseline_head;  // row_baseline[0..]
    int baseline_46;
    int first_end, second_end, text_x, swatch_left, bottom, swatch_low;
    int title_y;  // row 27's baseline, or one pixel above the first label's capitals
};

// The band figures follow 20 - int(10s) + int(15s(i-1)) for scale s. At 0.5, entry 2 is 20 - 5 + 7
// = 22. Baselines count up from the bottom and follow height - 20 - int(15si): in a window 350
// high, entry 1 is 330 - 7 = 323.
const Geometry geometries[] = {
    {350, 700, 1.0, {-5, 10, 25, 40, 55}, 685, {680, 665, 650, 635}, -10, 50, 110, 170, 290, 0, 18, 275},
    // Below the design size the bands follow the drawn rows, which hang 20
    // unscaled pixels below the top edge.
    {175, 700, 0.5, {8, 15, 22, 30, 37, 45, 52, 60}, 352, {680, 673, 665, 658}, 335, 25, 55, 85, 145, 350, 358, 479},
    {350, 350, 0.5, {8, 15, 22, 30, 37, 45, 52, 60}, 352, {330, 323, 315, 308}, -15, 25, 55, 85, 145, 0, 8, 129},
    // Larger than the design: scale stays 1 and everything hangs from the top edge.
    {500, 900, 1.0, {-5, 10, 25, 40, 55}, 685, {880, 865, 850, 835}, 190, 50, 110, 170, 290, 200, 218, 475},
    // Scale 0.25: negative fractions truncate toward zero (band 0: -3.75 gives -3, not -4).
    {350, 175, 0.25, {15, 18, 21, 25, 29, 33}, 186, {155, 152, 148, 144}, -17, 12, 27, 42, 72, 0, 3, 60},
};

}  // namespace

TEST_F(PanelTest, GeometryFollowsTheWindowSize)
{
    for (const Geometry& g : geometries) {
        SCOPED_TRACE(std::to_string(g.width) + "x" + std::to_string(g.height));
        panel_layout_reshape(g.width, g.height);
        // Run after the reshape, so that the values compared below are those in force once the
        // panel has been drawn at the new size.
        panel_layout_redraw();
        // The scale is the smallest of width/350, height/700 and 1. A window of 175 by 700 gives
        // 0.5, and 500 by 900 gives 1.
        EXPECT_DOUBLE_EQ(panel_scale, g.scale);
        EXPECT_DOUBLE_EQ(panel_text_scale, 0.1 * g.scale);
        // The separate axis ratios are not capped: a width of 500 gives about 1.43 although the
        // panel scale stays 1.
        EXPECT_DOUBLE_EQ(panel_scale_x, g.width / 350.0);
        EXPECT_DOUBLE_EQ(panel_scale_y, g.height / 700.0);
        EXPECT_EQ(panel_height, g.height);
        // Loops over the length of the expected list, as the lists hold from five to eight
        // entries.
        for (std::size_t i = 0; i < g.row_top_head.size(); ++i) EXPECT_EQ(row_top[i], g.row_top_head[i]) << i;
        EXPECT_EQ(row_top[46], g.row_top_46);
        for (std::size_t i = 0; i < g.baseline_head.size(); ++i)
            EXPECT_EQ(row_baseline[i], g.baseline_head[i]) << i;
        EXPECT_EQ(row_baseline[46], g.baseline_46);
        EXPECT_EQ(first_column_end, g.first_end);
        EXPECT_EQ(second_column_end, g.second_end);
        EXPECT_EQ(scale_text_x, g.text_x);
        EXPECT_EQ(swatch_x, g.swatch_left);
        EXPECT_EQ(scale_bottom, g.bottom);
        EXPECT_EQ(swatch_y, g.swatch_low);
        EXPECT_EQ(scale_title_y, g.title_y);
    }
}

TEST_F(PanelTest, DesignSizeRowsAreFifteenPixelsApart)
{
    panel_layout_reshape(350, 700);
    panel_layout_redraw();
    for (int i = 0; i < panel_row_entries; ++i) {
        // Entry 0 is -5, above the window's top edge; row 0 itself begins at entry 1, y 10.
        EXPECT_EQ(row_top[i], 15 * i - 5) << i;
        EXPECT_EQ(row_baseline[i], 680 - 15 * i) << i;
    }
}

// Ties the two coordinate systems together: text is placed from the bottom edge and clicks are
// measured from the top. If one formula changes without the other, a click on a visible word
// selects a neighbouring row.
TEST_F(PanelTest, EveryClickBandHoldsItsDrawnRow)
{
    const int sizes[][2] = {{350, 700}, {175, 700}, {350, 350}, {350, 175}, {100, 700},
                            {300, 600}, {500, 900}, {200, 500}, {70, 140}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        panel_layout_reshape(size[0], size[1]);
        panel_layout_redraw();
        // At scale 1 this is 9, and row 0 has its baseline at mouse y 19, so the upper check hits
        // y 10, the very first pixel of the band. At scale 0.2 it is 1.
        const int glyph = static_cast<int>(10 * panel_scale) - 1;  // most of a capital's height
        // Row 44 is the last one tried because its band ends at row_top[46].
        for (int t = 0; t <= 44; ++t) {
            // The baseline as a mouse y: pixel rows counted down from the top edge.
            const int baseline = size[1] - 1 - row_baseline[t];
            EXPECT_EQ(panel_hit_row(baseline), t) << "row " << t;
            EXPECT_EQ(panel_hit_row(baseline - glyph), t) << "row " << t;
        }
    }
}

TEST_F(PanelTest, ControlDimInitRestoresTheDesignBands)
{
    // Shrinks the panel first, so the design values found afterwards must come from ControlDimInit
    // and not from SetUp.
    panel_layout_reshape(175, 350);
    // Entry 1 is 10 at design size; seeing 15 proves that the bands really changed before the call
    // under test.
    ASSERT_EQ(row_top[1], 15);
    EXPECT_EQ(ControlDimInit(), 1);
    for (int i = 0; i < panel_row_entries; ++i) EXPECT_EQ(row_top[i], 15 * i - 5) << i;
}

// Blanks count: they place the words within the two columns, so trimming a text would shift what
// is drawn. Rows 3 to 5 are compared in their unlit wording, which holds because SetUp clears
// row_lit and no redraw follows.
TEST_F(PanelTest, FixedTextsAreExact)
{
    const char* expected[40][2] = {
        {"     VIEW OPTIONS", ""},         {"", ""},
        {" On ", "   Off   Solid"},         {" On          ", "Node ID"},
        {" On          ", "Element ID"},   {" On          ", "Material ID"},
        {" On ", "   Off   Applied Disp "}, {" On ", "   Off   Applied Force"},
        {" On ", "   Off   Axes"},          {"", ""},
        {"             Rotate", ""},       {" -x ", "   +x    Angle x:"},
        {" -y ", "   +y    Angle y:"},      {" -z ", "   +z    Angle z:"},
        {" Reset", ""},                    {"             Move", ""},
        {" -x ", "   +x    Posit x:"},      {" -y ", "   +y    Posit y:"},
        {" -z ", "   +z    Posit z:"},      {" Reset", ""},
        {"", ""},                          {"     ANALYSIS OPTIONS", ""},
        {"", ""},                          {" Before", "      Deformation"},
        {" After", ""},                    {" Both", ""},
        {" +  ", "   -     Amplify"},       {"", ""},
        {" stress/", "strain "},           {" XX", "    XX      "},
        {" YY", "    YY      "},           {" XY", "    XY      "},
        {" principal", "     "},           {" stress/", "strain "},
        {" I  ", "   I       "},            {" II ", "   II      "},
        {"", "               "},           {"", " displacement  "},
        {" X  ", "           "},            {" Y  ", "           "},
    };
    for (int r = 0; r < 40; ++r) {
        EXPECT_STREQ(panel_text[r][0], expected[r][0]) << "row " << r;
        EXPECT_STREQ(panel_text[r][1], expected[r][1]) << "row " << r;
    }
}

// The words of rows 3 to 5 depend on row_lit and are rewritten by panel_layout_redraw.
TEST_F(PanelTest, LitSelectionRowsReadNextLast)
{
    // Row 4 stays unlit between two lit rows, which shows that each row follows its own flag.
    row_lit[3] = 1;
    row_lit[5] = 1;
    panel_layout_redraw();
    EXPECT_STREQ(panel_text[3][0], "Next   Last  ");
    EXPECT_STREQ(panel_text[4][0], " On          ");
    EXPECT_STREQ(panel_text[5][0], "Next   Last  ");
    row_lit[3] = row_lit[5] = 0;
    // A second redraw must bring the unlit words back, so the change has to work in both
    // directions.
    panel_layout_redraw();
    EXPECT_STREQ(panel_text[3][0], " On          ");
    EXPECT_STREQ(panel_text[5][0], " On          ");
}
