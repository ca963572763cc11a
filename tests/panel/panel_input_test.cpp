// The hit map of the panel: a click at the centre of every item and at the
// edges of the bands, each checked against the whole view state, so an item
// that does too much shows up as well as one that does too little.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/panel/panel_fixture.h"

namespace {

// Copies of the view globals at one moment: fifteen int flags and choices, then eleven doubles. A
// test takes one before a click, edits it into the expected result and compares it with one taken
// afterwards. A new view setting has to be added here, in take() and in expect_same, or a click
// that disturbs it goes unnoticed.
struct ViewSnapshot {
    int color, after, before, solid, lit, disp, force, axes, node, ele, matl, node_id, ele_id, matl_id, both;
    // The field is called orr because or is an operator token in C++ and cannot name a member.
    double amplify, ax, ay, az, px, py, pz, ol, orr, ob, ot;

    // The braces fill the members by position, so this list must keep the declaration order. Two
    // swapped ints would still compile and would be reported under each other's names.
    static ViewSnapshot take()
    {
        return {color_choice, after_flag,  before_flag, solid_flag,   lit_flag,    applied_disp_flag,
                applied_force_flag, axes_flag, node_choice, ele_choice, matl_choice, node_id_flag,
                ele_id_flag, matl_id_flag, both_chosen, amplify_factor, angle_x, angle_y, angle_z, pos_x,
                pos_y, pos_z, ortho_left, ortho_right, ortho_bottom, ortho_top};
    }
};

// Uses EXPECT rather than ASSERT, so one call reports each differing field and not just the first.
// The arguments are expected state first, actual state second.
void expect_same(const ViewSnapshot& want, const ViewSnapshot& got)
{
#define SAME(f) EXPECT_EQ(want.f, got.f) << #f
// The stepped doubles get a tolerance because repeated decimal steps such as 1 -> 0.9 -> 0.8 need
// not land on the nearest double to 0.8. The #f prints the field name, since the compared
// expression alone does not say which item misbehaved.
#define NEAR(f) EXPECT_NEAR(want.f, got.f, 1e-12) << #f
    SAME(color); SAME(after); SAME(before); SAME(solid); SAME(lit); SAME(disp); SAME(force); SAME(axes);
    SAME(node); SAME(ele); SAME(matl); SAME(node_id); SAME(ele_id); SAME(matl_id); SAME(both);
    NEAR(amplify); NEAR(ax); NEAR(ay); NEAR(az); NEAR(px); NEAR(py); NEAR(pz);
    NEAR(ol); NEAR(orr); NEAR(ob); NEAR(ot);
#undef SAME
#undef NEAR
}

// One row of the hit table: a mouse position, with y counted down from the top edge, and an edit
// of the expected state. Since the edit starts from the base snapshot, a case names just what
// differs, and the fields it leaves alone are checked to be unchanged.
struct HitCase {
    std::string name;
    int x, y;
    std::function<void(ViewSnapshot&)> change;  // what one full click changes in the base state
};

void nothing(ViewSnapshot&) {}

// The refresh at the end of every event: while a result colours the mesh, no
// highlight row stays lit (the base state below starts with one lit).
ViewSnapshot refreshed(ViewSnapshot s)
{
    // Material is 30, node 31 and element 32, while the result codes in the table end at 20, so
    // this test separates results from selections. With the base colour strain XX, node_id 1 drops
    // to 0 even after a click on a blank row. After Node On the colour is 31 and the flag stays.
    if (s.color < code_material) s.node_id = s.ele_id = s.matl_id = 0;
    return s;
}

// Builds the expected edit for a result button. The lambda captures code by value because it runs
// later, from the table, when this parameter no longer exists.
auto component(int code)
{
    return [code](ViewSnapshot& s) {
        // Choosing a result shows the deformed mesh alone, filled and unlit, whatever was drawn
        // before. This holds for the loaded post file of the fixture; the test without a post file
        // below expects the meshes to stay.
        s.after = 1; s.before = 0; s.both = 0;
        s.node_id = s.ele_id = s.matl_id = 0;
        s.lit = 0; s.solid = 1; s.color = code;
    };
}

}  // namespace

// Adds a deliberately disturbed starting state to the loaded panel. make_base must run after
// SetUp, which resets the same globals.
class PanelHitMap : public PanelTest {
protected:
    // A base state in which most settings differ from what the items set.
    void make_base()
    {
        // Solid starts off so that the items that switch it on show it: Element, Material and the
        // results are expected to set it, while Node leaves it at 0.
        solid_flag = 0;
        lit_flag = 1;
        applied_disp_flag = 1;
        applied_force_flag = 1;
        // Axes start off, which makes Axes on a visible change and Axes off a case that expects
        // nothing.
        axes_flag = 0;
        node_id_flag = 1;
        before_flag = 1;
        after_flag = 0;
        // Both is marked while just the undeformed mesh is drawn. From here Before must clear the
        // mark, After must change all three flags, and Both must add the deformed mesh.
        both_chosen = 1;
        // Three distinct nonzero angles, so Reset has to clear each one and a step on the wrong
        // axis is seen. One event turns by 5 degrees and a full click has two events: x goes from
        // 15 to 5 or 25.
        angle_x = 15.0; angle_y = 30.0; angle_z = -45.0;
        // These differ from the stored start values 1, 0.5 and -6, so Move Reset has work to do on
        // each axis. A click moves two steps: z goes from -20 to -24 or -16 with step_z 2.
        pos_x = 5.0; pos_y = -4.0; pos_z = -20.0;
        // Half the extents stored by SetUp, because Move Reset is expected to restore the
        // orthographic window together with the position.
        ortho_left = -1.5; ortho_right = 1.5; ortho_bottom = -1.0; ortho_top = 1.0;
    }
};

TEST_F(PanelHitMap, EveryItemAndEveryEdge)
{
    // Positions assume the 350 by 700 window, where row t covers row_top[t+1] up to but not
    // including row_top[t+2]. Row 2 is y 40 to 54 with its centre at 47. Stepping items show two
    // steps per case, as both press and release act on them; the selection rows 3 to 5 move once.
    const HitCase cases[] = {
        // Headings, blanks and the space above row 0 react to nothing.
        {"above row 0", col_a, 0, nothing},
        {"row 0 A", col_a, row_y(0), nothing},   {"row 1 B", col_b, row_y(1), nothing},
        {"row 9 A", col_a, row_y(9), nothing},   {"row 10 B", col_b, row_y(10), nothing},
        {"row 15 A", col_a, row_y(15), nothing}, {"row 20 A", col_a, row_y(20), nothing},
        {"row 21 B", col_b, row_y(21), nothing}, {"row 22 A", col_a, row_y(22), nothing},
        {"row 27 A", col_a, row_y(27), nothing}, {"row 28 B", col_b, row_y(28), nothing},
        // Items with nothing in column B.
        {"Reset rotate B", col_b, row_y(14), nothing}, {"Reset move B", col_b, row_y(19), nothing},
        {"Before B", col_b, row_y(23), nothing},       {"After B", col_b, row_y(24), nothing},
        {"Both B", col_b, row_y(25), nothing},
        // Right of column B: words, value cells, colour scale.
        {"x 110 row 2", 110, row_y(2), nothing}, {"angle cell", 260, row_y(11), nothing},
        {"colour scale", 300, row_y(30), nothing},

        {"Solid on", col_a, row_y(2), [](ViewSnapshot& s) { s.solid = 1; }},
        {"Solid off", col_b, row_y(2),
         [](ViewSnapshot& s) { s.solid = 0; s.node_id = s.ele_id = s.matl_id = 0; s.lit = 0; }},
        {"Node On", col_a, row_y(3),
         [](ViewSnapshot& s) {
             // Selecting a node turns off the applied markers and lighting and returns to the
             // undeformed mesh. Solid is absent here because the expected value is the unchanged 0
             // of the base state.
             s.disp = s.force = 0; s.node_id = 1; s.node = 0; s.color = 31; s.lit = 0;
             s.after = 0; s.before = 1; s.both = 0;
         }},
        {"Node Last", col_b, row_y(3),
         [](ViewSnapshot& s) {
             // Last lands on 5, the highest index of the six nodes, and the rest matches Node On.
             s.disp = s.force = 0; s.node_id = 1; s.node = 5; s.color = 31; s.lit = 0;
             s.after = 0; s.before = 1; s.both = 0;
         }},
        {"Element On", col_a, row_y(4),
         [](ViewSnapshot& s) {
             // The node flag has to be cleared here by name: colour 32 is not below code_material,
             // so refreshed() leaves the three id flags alone.
             s.disp = s.force = 0; s.node_id = 0; s.ele_id = 1; s.ele = 0; s.color = 32; s.lit = 0;
             s.solid = 1; s.after = 0; s.before = 1; s.both = 0;
         }},
        {"Element Last", col_b, row_y(4),
         [](ViewSnapshot& s) {
             s.disp = s.force = 0; s.node_id = 0; s.ele_id = 1; s.ele = 1; s.color = 32; s.lit = 0;
             s.solid = 1; s.after = 0; s.before = 1; s.both = 0;
         }},
        {"Material On", col_a, row_y(5),
         [](ViewSnapshot& s) {
             // Colour 30 is code_material itself. The comparison in refreshed() is strict, so
             // matl_id survives.
             s.disp = s.force = 0; s.node_id = 0; s.matl_id = 1; s.matl = 0; s.color = 30; s.lit = 0;
             s.solid = 1; s.after = 0; s.before = 1; s.both = 0;
         }},
        {"Material Last", col_b, row_y(5),
         [](ViewSnapshot& s) {
             s.disp = s.force = 0; s.node_id = 0; s.matl_id = 1; s.matl = 1; s.color = 30; s.lit = 0;
             s.solid = 1; s.after = 0; s.before = 1; s.both = 0;
         }},
        {"Applied Disp on", col_a, row_y(6),
         [](ViewSnapshot& s) { s.disp = 1; s.node_id = 0; s.lit = 0; }},
        {"Applied Disp off", col_b, row_y(6), [](ViewSnapshot& s) { s.disp = 0; }},
        {"Applied Force on", col_a, row_y(7),
         [](ViewSnapshot& s) { s.force = 1; s.node_id = 0; s.lit = 0; }},
        {"Applied Force off", col_b, row_y(7), [](ViewSnapshot& s) { s.force = 0; }},
        {"Axes on", col_a, row_y(8), [](ViewSnapshot& s) { s.axes = 1; }},
        {"Axes off", col_b, row_y(8), nothing},
        {"Rotate -x", col_a, row_y(11), [](ViewSnapshot& s) { s.ax = 5.0; }},
        {"Rotate +x", col_b, row_y(11), [](ViewSnapshot& s) { s.ax = 25.0; }},
        {"Rotate -y", col_a, row_y(12), [](ViewSnapshot& s) { s.ay = 20.0; }},
        {"Rotate +y", col_b, row_y(12), [](ViewSnapshot& s) { s.ay = 40.0; }},
        {"Rotate -z", col_a, row_y(13), [](ViewSnapshot& s) { s.az = -55.0; }},
        {"Rotate +z", col_b, row_y(13), [](ViewSnapshot& s) { s.az = -35.0; }},
        {"Rotate Reset", col_a, row_y(14), [](ViewSnapshot& s) { s.ax = s.ay = s.az = 0.0; }},
        {"Move -x", col_a, row_y(16), [](ViewSnapshot& s) { s.px = 4.5; }},
        {"Move +x", col_b, row_y(16), [](ViewSnapshot& s) { s.px = 5.5; }},
        {"Move -y", col_a, row_y(17), [](ViewSnapshot& s) { s.py = -4.25; }},
        {"Move +y", col_b, row_y(17), [](ViewSnapshot& s) { s.py = -3.75; }},
        {"Move -z", col_a, row_y(18), [](ViewSnapshot& s) { s.pz = -24.0; }},
        {"Move +z", col_b, row_y(18), [](ViewSnapshot& s) { s.pz = -16.0; }},
        {"Move Reset", col_a, row_y(19),
         [](ViewSnapshot& s) {
             // The targets are the start values SetUp stored in pos_x0 to pos_z0 and ortho_left0
             // to ortho_top0, not zeros.
             s.px = 1.0; s.py = 0.5; s.pz = -6.0; s.ol = -3.0; s.orr = 3.0; s.ob = -2.0; s.ot = 2.0;
         }},
        {"Before", col_a, row_y(23), [](ViewSnapshot& s) { s.after = 0; s.before = 1; s.both = 0; }},
        {"After", col_a, row_y(24), [](ViewSnapshot& s) { s.after = 1; s.before = 0; s.both = 0; }},
        {"Both", col_a, row_y(25), [](ViewSnapshot& s) { s.after = 1; s.before = 1; s.both = 1; }},
        // amplify_size 10: 1 -> 11 -> 21 on plus; 1 -> 0.9 -> 0.8 on minus.
        {"Amplify +", col_a, row_y(26), [](ViewSnapshot& s) { s.amplify = 21.0; s.after = 1; }},
        {"Amplify -", col_b, row_y(26), [](ViewSnapshot& s) { s.amplify = 0.8; s.after = 1; }},

        {"stress XX", col_a, row_y(29), component(10)}, {"strain XX", col_b, row_y(29), component(1)},
        {"stress YY", col_a, row_y(30), component(11)}, {"strain YY", col_b, row_y(30), component(2)},
        {"stress XY", col_a, row_y(31), component(13)}, {"strain XY", col_b, row_y(31), component(4)},
        {"principal A", col_a, row_y(32), component(16)}, {"principal B", col_b, row_y(32), component(7)},
        {"stress/ A", col_a, row_y(33), component(16)},   {"stress/ B", col_b, row_y(33), component(7)},
        {"stress I", col_a, row_y(34), component(16)},  {"strain I", col_b, row_y(34), component(7)},
        {"stress II", col_a, row_y(35), component(17)}, {"strain II", col_b, row_y(35), component(8)},
        {"blank row 36 A", col_a, row_y(36), component(17)}, {"blank row 36 B", col_b, row_y(36), component(8)},
        {"displacement A", col_a, row_y(37), component(19)}, {"displacement B", col_b, row_y(37), component(19)},
        {"disp X A", col_a, row_y(38), component(19)},   {"disp X B", col_b, row_y(38), component(19)},
        {"disp Y A", col_a, row_y(39), component(20)},   {"disp Y B", col_b, row_y(39), component(20)},
        {"below row 39", col_b, row_y(44), component(20)}, {"window bottom", col_a, 699, component(20)},

        // Band edges: every band is half-open, [row_top[t+1], row_top[t+2]).
        {"row 1 last pixel", col_a, 39, nothing},
        {"row 2 first pixel", col_a, 40, [](ViewSnapshot& s) { s.solid = 1; }},
        {"row 2 last pixel", col_a, 54, [](ViewSnapshot& s) { s.solid = 1; }},
        {"row 25 last pixel", col_a, 399, [](ViewSnapshot& s) { s.after = 1; s.before = 1; s.both = 1; }},
        {"row 26 first pixel", col_a, 400, [](ViewSnapshot& s) { s.amplify = 21.0; s.after = 1; }},
        {"column A last pixel", 49, row_y(8), [](ViewSnapshot& s) { s.axes = 1; }},
        {"column B first pixel", 50, row_y(11), [](ViewSnapshot& s) { s.ax = 25.0; }},
        {"column B last pixel", 109, row_y(11), [](ViewSnapshot& s) { s.ax = 25.0; }},
        {"row 28 last pixel", col_a, 444, nothing},
        {"XX first pixel", col_a, 445, component(10)},
        {"XY last pixel", col_a, 489, component(13)},
        {"I first pixel", col_a, 490, component(16)},
        {"I last pixel", col_b, 534, component(7)},
        {"II first pixel", col_b, 535, component(8)},
        {"II last pixel", col_a, 564, component(17)},
        {"X first pixel", col_a, 565, component(19)},
        {"X last pixel", col_b, 594, component(19)},
        {"Y first pixel", col_b, 595, component(20)},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest calls SetUp once per test, so the loop calls it again for each case.
        // Otherwise a result colour or an amplified shape from one case would leak into the next.
        SetUp();
        make_base();
        // Taken after make_base and before the click; the edit then changes this copy and not the
        // live globals.
        ViewSnapshot want = ViewSnapshot::take();
        c.change(want);
        click(c.x, c.y);
        // The refresh rule is applied after the edit because the panel refreshes at the end of an
        // event, when the new colour code is already in place.
        expect_same(refreshed(want), ViewSnapshot::take());
    }
}

TEST_F(PanelHitMap, OnlyTheLeftButtonActsButEveryButtonRefreshes)
{
    make_base();
    const ViewSnapshot before = ViewSnapshot::take();
    // Sends a press and then a release, since either one could trigger an item by itself.
    for (int button_press : {1, 0}) {
        panel_click(false, button_press == 1, col_b, row_y(11));  // +x with the middle button
        panel_click(false, button_press == 1, col_a, row_y(29));  // stress XX with the middle button
    }
    // If the middle button acted, angle_x would leave 15 or the colour would become 10. The one
    // permitted difference is node_id, which the refresh clears while strain XX colours the mesh.
    expect_same(refreshed(before), ViewSnapshot::take());
    // The refresh ran: the cell shows the current angle and the scale title is set.
    EXPECT_STREQ(angle_cells[0], "   15.00 ");
    EXPECT_STREQ(scale_title, "strain XX");
}

TEST_F(PanelHitMap, HalfSizePanelHitsTheSameItems)
{
    // Both ratios are 0.5, so the scale is 0.5. Rows are 7.5 pixels apart and the truncated band
    // heights alternate between 7 and 8, which is why the edges are tested pixel by pixel.
    panel_layout_reshape(175, 350);
    // Row 11 at scale 0.5: its capitals cover mouse y 96 to 101 and its band
    // is row_top[12] = 97 to row_top[13] = 105; column B is x 25 to 54.
    click(30, 97);
    EXPECT_DOUBLE_EQ(angle_x, 10.0);
    // The last pixel of the band: 104 still belongs to row 11, and 105 opens row 12.
    click(30, 104);
    EXPECT_DOUBLE_EQ(angle_x, 20.0);
    click(30, 96);  // row 10, the heading
    click(30, 105);  // row 12: +y
    EXPECT_DOUBLE_EQ(angle_x, 20.0);
    EXPECT_DOUBLE_EQ(angle_y, 10.0);
    // Column B ends before second_column_end, which is 55 at this scale, so this is the first
    // pixel that must not react.
    click(55, 100);  // right of column B
    EXPECT_DOUBLE_EQ(angle_x, 20.0);
    // x 24 is the last pixel of column A at half size. The colour stays at strain XX because the
    // header row above the results chooses nothing.
    click(24, 231);  // row 28, the header
    EXPECT_EQ(color_choice, code_strain_xx);
    click(24, 232);  // row 29 = row_top[30] (232) to row_top[31] (240): stress XX
    EXPECT_EQ(color_choice, code_stress_xx);
    click(24, 240);
    EXPECT_EQ(color_choice, code_stress_yy);
}

TEST_F(PanelHitMap, ReleaseAloneOnNextOrLastChangesNothing)
{
    // The press happened elsewhere (a drag onto the button): the release must
    // neither step nor switch the colour choice, the markers or Both.
    const int items[][2] = {{col_a, row_y(3)}, {col_b, row_y(3)}, {col_a, row_y(4)},
                            {col_b, row_y(4)}, {col_a, row_y(5)}, {col_b, row_y(5)}};
    for (const auto& item : items) {
        SCOPED_TRACE(std::to_string(item[0]) + "," + std::to_string(item[1]));
        SetUp();
        make_base();
        const ViewSnapshot want = ViewSnapshot::take();
        // The item must ignore the release, but the event still refreshes, hence refreshed(want)
        // and not want alone.
        panel_click(true, false, item[0], item[1]);
        expect_same(refreshed(want), ViewSnapshot::take());
    }
}

TEST_F(PanelTest, NextAndLastMoveOncePerClickAndWrap)
{
    // Eight clicks over six nodes: the first selects node 0, the seventh wraps from 5 to 0. If
    // press and release both stepped, the sequence would skip numbers.
    const int expected_forward[] = {0, 1, 2, 3, 4, 5, 0, 1};
    for (int want : expected_forward) {
        click(col_a, row_y(3));
        EXPECT_EQ(node_choice, want);
    }
    // Continues from node 1, so the second step has to wrap from 0 to 5 and not reach -1.
    const int expected_backward[] = {0, 5, 4};
    for (int want : expected_backward) {
        click(col_b, row_y(3));
        EXPECT_EQ(node_choice, want);
    }
    // A release alone (the press happened elsewhere) does not move the selection.
    panel_click(true, false, col_a, row_y(3));
    EXPECT_EQ(node_choice, 4);
    // Elements and materials wrap with their own counts.
    click(col_b, row_y(4));
    // No element was chosen before, and Last picks index 1, the end of the two elements. Next then
    // wraps to 0, which would fail if the node count of six were used.
    EXPECT_EQ(ele_choice, 1);
    click(col_a, row_y(4));
    EXPECT_EQ(ele_choice, 0);
    // Three clicks give 0, 1 and 0 again with two materials.
    click(col_a, row_y(5));
    click(col_a, row_y(5));
    click(col_a, row_y(5));
    EXPECT_EQ(matl_choice, 0);
}

TEST_F(PanelTest, BothFallsBackToBeforeOnSelectionAndToAfterOnComponent)
{
    click(col_a, row_y(25));
    ASSERT_EQ(both_chosen, 1);
    click(col_a, row_y(3));
    EXPECT_EQ(both_chosen, 0);
    EXPECT_EQ(before_flag, 1);
    EXPECT_EQ(after_flag, 0);
    click(col_a, row_y(25));
    // Both is set again first, so this click has to undo it by itself: a strain component belongs
    // to the deformed mesh, a node selection to the undeformed one.
    click(col_b, row_y(30));
    EXPECT_EQ(both_chosen, 0);
    EXPECT_EQ(before_flag, 0);
    EXPECT_EQ(after_flag, 1);
}

TEST_F(PanelTest, WithoutPostFileAmplifyAndComponentsLeaveTheMeshesAlone)
{
    post_flag = 0;
    // Without displacements both pointers name the same coordinates, so there is no separate
    // deformed array to rebuild.
    coords_after = coords_before;
    after_flag = 0;
    before_flag = 1;
    click(col_a, row_y(26));
    click(col_b, row_y(26));
    EXPECT_DOUBLE_EQ(amplify_factor, 1.0);
    EXPECT_EQ(after_flag, 0);
    click(col_a, row_y(29));
    // The colour choice is still accepted without a post file; it is the mesh flags that must not
    // move.
    EXPECT_EQ(color_choice, code_stress_xx);
    EXPECT_EQ(after_flag, 0);
    EXPECT_EQ(before_flag, 1);
    // Stress xx colours the undeformed mesh when there is no post file.
    EXPECT_EQ(before_plain_flag, 0);
    EXPECT_STREQ(amplify_cell, "    1.00 ");
}

TEST_F(PanelTest, AmplifyRebuildsTheDeformedShapeAndStopsAtZero)
{
    // A press alone is one event and therefore one step, unlike the full clicks of the hit table,
    // which end at 21.
    panel_click(true, true, col_a, row_y(26));  // one event: 1 -> 11
    EXPECT_DOUBLE_EQ(amplify_factor, 11.0);
    // Coordinates are x, y pairs: index 2 is x of node 1, 1 + 11 * 0.5 = 6.5, and index 11 is y of
    // node 5, 1 + 11 * 1.5 = 17.5. The factor multiplies the original displacement from the
    // undeformed position, so steps do not accumulate.
    EXPECT_DOUBLE_EQ(model.after[2], 1.0 + 11.0 * 0.5);
    EXPECT_DOUBLE_EQ(model.after[11], 1.0 + 11.0 * 1.5);
    // The step down depends on the factor: 11 drops by amplify_size, 10, while 1 drops by 0.1.
    panel_click(true, false, col_b, row_y(26));  // 11 -> 1
    EXPECT_DOUBLE_EQ(amplify_factor, 1.0);
    panel_click(true, true, col_b, row_y(26));  // 1 -> 0.9
    EXPECT_NEAR(amplify_factor, 0.9, 1e-12);
    EXPECT_STREQ(amplify_cell, "    0.90 ");
    // Closer to zero than one small step, so a plain subtraction would give -0.05 and mirror the
    // deformation. The factor must stop at exactly 0, where the deformed shape equals the
    // undeformed one.
    amplify_factor = 0.05;
    panel_click(true, true, col_b, row_y(26));
    EXPECT_EQ(amplify_factor, 0.0);
    EXPECT_DOUBLE_EQ(model.after[2], 1.0);
}

namespace {

// With one of the two files missing, the deformation buttons never leave the
// window without a mesh: the mesh that exists stays drawn, and the lit rows
// (Before, After, Both) say which one it is.
struct one_file_case {
    const char* name;
    bool input, post;
    int row;    // button clicked in column A after Both
    // Flags expected after the second click. both records the chosen button and can be 1 while a
    // single mesh is drawn.
    int after, before, both;
};

class OneFileModel : public PanelTest, public ::testing::WithParamInterface<one_file_case> {};

TEST_P(OneFileModel, DeformationButtonsKeepTheExistingMeshDrawn)
{
    const one_file_case& c = GetParam();
    input_flag = c.input;
    post_flag = c.post;
    if (!c.post) coords_after = coords_before;
    // Starts with the mesh that exists as the drawn one, which is the state the buttons must not
    // destroy.
    after_flag = c.post;
    before_flag = c.post ? 0 : 1;
    // Both comes first so that the second button also has to clear or keep both_chosen. In the
    // Both cases the button is simply clicked twice.
    click(col_a, row_y(25));
    click(col_a, row_y(c.row));
    EXPECT_EQ(after_flag, c.after);
    EXPECT_EQ(before_flag, c.before);
    EXPECT_EQ(both_chosen, c.both);
    // The lit rows are compared with the mesh really drawn: After without a post file must light
    // Before, row 23.
    EXPECT_EQ(row_lit[23], c.before);
    EXPECT_EQ(row_lit[24], c.after);
    EXPECT_EQ(row_lit[25], c.both);
}

// The lambda turns the name field into the test suffix. GoogleTest accepts only letters, digits
// and underscores there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Buttons, OneFileModel,
    ::testing::Values(one_file_case{"AfterWithoutPostFile", true, false, 24, 0, 1, 0},
                      one_file_case{"BothWithoutPostFile", true, false, 25, 0, 1, 1},
                      one_file_case{"BeforeWithoutPostFile", true, false, 23, 0, 1, 0},
                      one_file_case{"BeforeWithoutInputFile", false, true, 23, 1, 0, 0},
                      one_file_case{"BothWithoutInputFile", false, true, 25, 1, 0, 1},
                      one_file_case{"NodeAfterBothWithoutInputFile", false, true, 3, 1, 0, 0},
                      one_file_case{"AfterWithBothFiles", true, true, 24, 1, 0, 0},
                      one_file_case{"NodeAfterBothWithBothFiles", true, true, 3, 0, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
