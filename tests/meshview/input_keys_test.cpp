// The key table of the mesh window on the view state.
#include <string>
#include <vector>

#include "analysis/view_file.h"
#include "meshview/mesh_keys.h"
#include "tests/meshview/input_fixture.h"
#include "tests/support/support.h"

namespace {

// Applies a key and then the closing step, unless the key asks to quit. The outcome returned is
// the one from before finish_key.
key_outcome press(unsigned char key)
{
    const key_outcome out = apply_key(key);
    if (!out.quit) finish_key();
    return out;
}

// The plain flag has two columns because for some codes it depends on post_flag: '!' sets code 10
// and gives 1 with a post file, 0 without.
struct colour_key {
    unsigned char key;
    int code;
    int plain_with_post;     // before_plain_flag after the key with a post file
    int plain_without_post;  // the same without one
};

}  // namespace

TEST_F(InputTest, ColourKeysSetCodeSolidAndPlainFlag)
{
    const std::vector<colour_key> table = {
        {'1', 1, 1, 1},   {'2', 2, 1, 1},   {'3', 4, 1, 1},   {'4', 7, 1, 1},  {'5', 8, 1, 1},
        {'!', 10, 1, 0},  {'@', 11, 1, 0},  {'#', 13, 1, 0},  {'$', 16, 1, 1}, {'%', 17, 1, 1},
        {'0', 19, 1, 0},  {'-', 20, 1, 0},
    };
    for (const colour_key& c : table) {
        for (int post : {1, 0}) {
            post_flag = post;
            // No row expects code 32, and solid_flag starts off, so a key that did nothing would
            // fail both checks instead of passing on the last row's values.
            color_choice = 32;
            solid_flag = 0;
            press(c.key);
            EXPECT_EQ(color_choice, c.code) << "key " << c.key;
            EXPECT_EQ(solid_flag, 1) << "key " << c.key;
            EXPECT_EQ(before_plain_flag, post ? c.plain_with_post : c.plain_without_post)
                << "key " << c.key << " post " << post;
        }
    }
}

TEST_F(InputTest, ToggleKeys)
{
    struct toggle_key {
        unsigned char key;
        int* flag;
    };
    const std::vector<toggle_key> table = {{'a', &after_flag},         {'b', &before_flag},
                                           {'d', &applied_disp_flag},  {'f', &applied_force_flag},
                                           {'w', &solid_flag},         {'x', &axes_flag}};
    for (const toggle_key& t : table) {
        // The start value is read, not assumed, but 1 - start needs it to be 0 or 1. The second
        // press puts it back for the next row.
        const int start = *t.flag;
        const key_outcome out = press(t.key);
        EXPECT_EQ(*t.flag, 1 - start) << "key " << t.key;
        EXPECT_FALSE(out.reshape || out.reinit || out.capture || out.reload || out.quit) << "key " << t.key;
        press(t.key);
        EXPECT_EQ(*t.flag, start) << "key " << t.key;
    }
    EXPECT_EQ(color_choice, 1);  // toggles leave the colour code alone
}

TEST_F(InputTest, LitKeyClearsMarkersAndAsksForInit)
{
    // Both markers are switched on first, since otherwise the zeros below would hold without the
    // key doing anything.
    applied_disp_flag = applied_force_flag = 1;
    key_outcome out = press('r');
    EXPECT_EQ(lit_flag, 1);
    EXPECT_EQ(applied_disp_flag, 0);
    EXPECT_EQ(applied_force_flag, 0);
    EXPECT_TRUE(out.reinit);
    EXPECT_FALSE(out.reshape);
    out = press('r');
    EXPECT_EQ(lit_flag, 0);
    EXPECT_TRUE(out.reinit);
}

TEST_F(InputTest, CentreKeyResetsOnlyAngles)
{
    angle_x = 10.0;
    angle_y = -20.0;
    angle_z = 30.0;
    pos_x = 7.0;
    press('c');
    EXPECT_EQ(angle_x, 0.0);
    EXPECT_EQ(angle_y, 0.0);
    EXPECT_EQ(angle_z, 0.0);
    EXPECT_EQ(pos_x, 7.0);
}

TEST_F(InputTest, ZoomKeysInPerspectiveMoveAlongZ)
{
    // step_z is 2: one step in takes pos_z from -10 to -8, and two steps out take it to -12.
    key_outcome out = press('i');
    EXPECT_EQ(pos_z, -8.0);
    EXPECT_FALSE(out.reshape);
    press('o');
    press('o');
    EXPECT_EQ(pos_z, -12.0);
    EXPECT_EQ(ortho_left, -2.0);  // the box stays
}

TEST_F(InputTest, ZoomKeysInOrthographicScaleTheBox)
{
    perspective_flag = 0;
    // Each 'i' multiplies all four edges by 0.9, and 0.9 cubed is 0.729. The box shrinks towards
    // the origin, not its own middle: its centre goes from (0.5, 1.5) to (0.3645, 1.0935).
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(press('i').reshape);
    EXPECT_NEAR(ortho_left, -2.0 * 0.729, 1e-12);
    EXPECT_NEAR(ortho_right, 3.0 * 0.729, 1e-12);
    EXPECT_NEAR(ortho_bottom, -1.0 * 0.729, 1e-12);
    EXPECT_NEAR(ortho_top, 4.0 * 0.729, 1e-12);
    EXPECT_EQ(pos_z, -10.0);
    EXPECT_TRUE(press('o').reshape);
    // 'o' multiplies by 1.1, which does not quite undo 'i', as 0.9 x 1.1 = 0.99. The products
    // round, hence the tolerance.
    EXPECT_NEAR(ortho_top, 4.0 * 0.729 * 1.1, 1e-12);
}

TEST_F(InputTest, ProjectionKeyBothWays)
{
    // The moved x and y are lost at the switch: orthographic mode sets both to 0, and the way back
    // loads pos_x0 and pos_y0, not 3 and 4. pos_z survives both ways.
    pos_x = 3.0;
    pos_y = 4.0;
    pos_z = -6.0;
    key_outcome out = press('p');
    EXPECT_EQ(perspective_flag, 0);
    EXPECT_TRUE(out.reshape);
    EXPECT_EQ(pos_x, 0.0);
    EXPECT_EQ(pos_y, 0.0);
    EXPECT_EQ(pos_z, -6.0);
    out = press('p');
    EXPECT_EQ(perspective_flag, 1);
    EXPECT_TRUE(out.reshape);
    EXPECT_EQ(pos_x, 0.5);
    EXPECT_EQ(pos_y, -0.5);
    EXPECT_EQ(pos_z, -6.0);
}

TEST_F(InputTest, ViewResetKeyBothModes)
{
    pos_x = 3.0;
    pos_y = 4.0;
    pos_z = -6.0;
    angle_x = 15.0;
    ortho_left = -9.0;
    key_outcome out = press('v');
    EXPECT_FALSE(out.reshape);
    EXPECT_EQ(pos_x, 0.5);
    EXPECT_EQ(pos_y, -0.5);
    EXPECT_EQ(pos_z, -10.0);
    EXPECT_EQ(ortho_left, -9.0);  // perspective mode leaves the box alone
    EXPECT_EQ(angle_x, 15.0);
    EXPECT_EQ(perspective_flag, 1);

    perspective_flag = 0;
    pos_z = -6.0;
    // ortho_left is still -9 from the first half, so all four edges are off before the key.
    ortho_right = ortho_top = ortho_bottom = 9.0;
    out = press('v');
    EXPECT_TRUE(out.reshape);
    EXPECT_EQ(pos_x, 0.0);
    EXPECT_EQ(pos_y, 0.0);
    EXPECT_EQ(pos_z, -10.0);
    EXPECT_EQ(ortho_left, -2.0);
    EXPECT_EQ(ortho_right, 3.0);
    EXPECT_EQ(ortho_bottom, -1.0);
    EXPECT_EQ(ortho_top, 4.0);
    EXPECT_EQ(angle_x, 15.0);
}

TEST_F(InputTest, KeysThatNeedTheWindowSystem)
{
    // 27 is Esc, which ends with status 0 when no line choice is in progress; 'q' ends with status
    // 1.
    key_outcome out = apply_key(27);
    EXPECT_TRUE(out.quit);
    EXPECT_EQ(out.exit_status, 0);
    out = apply_key('q');
    EXPECT_TRUE(out.quit);
    EXPECT_EQ(out.exit_status, 1);
    out = press('y');
    EXPECT_TRUE(out.capture);
    EXPECT_FALSE(out.quit || out.reshape);
    out = press('g');
    EXPECT_TRUE(out.reload);
    EXPECT_FALSE(out.quit || out.reshape);
}

// A box read back counts once the projection is loaded again; a file that
// could not be read changed no box.
TEST_F(InputTest, RereadKeyReshapesOnlyInOrthographicModeAfterARead)
{
    testsupport::ScratchDir dir;
    key_outcome out;
    perspective_flag = 0;
    testsupport::capture_stdout([&] { out = press('h'); });  // no qdview.dat
    EXPECT_FALSE(out.reshape);
    const extreme_node_table nodes{};
    // An ASSERT, because the last case means nothing without a file to read. Both remaining
    // presses find the file, so only perspective_flag decides between them.
    ASSERT_TRUE(write_view_file(nodes));
    perspective_flag = 1;
    testsupport::capture_stdout([&] { out = press('h'); });
    EXPECT_FALSE(out.reshape);
    perspective_flag = 0;
    testsupport::capture_stdout([&] { out = press('h'); });
    EXPECT_TRUE(out.reshape);
}

TEST_F(InputTest, UnknownKeyOnlyRecomputesPlainFlag)
{
    before_plain_flag = 0;  // start-up value, although code 1 gives 1
    for (unsigned char key : std::vector<unsigned char>{'z', 'Z', ' ', '\t', 200}) {
        const key_outcome out = press(key);
        EXPECT_FALSE(out.quit || out.reload || out.reshape || out.reinit || out.capture);
    }
    EXPECT_EQ(before_plain_flag, 1);
    EXPECT_EQ(color_choice, 1);
    EXPECT_EQ(after_flag, 1);
    EXPECT_EQ(solid_flag, 1);
    EXPECT_EQ(pos_x, 0.5);
    EXPECT_EQ(amplify_factor, 1.0);
}

TEST_F(InputTest, ArrowKeysMoveByTheSteps)
{
    // With steps of 0.25 and 0.5, the checked x values are 0.25 and 0.75, and the checked y values
    // 0 and -1.
    apply_arrow(arrow_left);
    EXPECT_EQ(pos_x, 0.25);
    apply_arrow(arrow_right);
    apply_arrow(arrow_right);
    EXPECT_EQ(pos_x, 0.75);
    apply_arrow(arrow_up);
    EXPECT_EQ(pos_y, 0.0);
    apply_arrow(arrow_down);
    apply_arrow(arrow_down);
    EXPECT_EQ(pos_y, -1.0);
    apply_arrow(1);    // F1: no action
    apply_arrow(104);  // page up: no action
    EXPECT_EQ(pos_x, 0.75);
    EXPECT_EQ(pos_y, -1.0);
    EXPECT_EQ(pos_z, -10.0);
}

TEST_F(InputTest, MenuEntries)
{
    EXPECT_STREQ(menu_labels[0], "Jump node");
    EXPECT_STREQ(menu_labels[1], "Jump ele");
    EXPECT_STREQ(menu_labels[2], "Jump Matl");
    EXPECT_STREQ(menu_labels[3], "Re-Param");
    EXPECT_STREQ(menu_labels[4], "Quit");

    key_outcome out = apply_menu(menu_quit);
    EXPECT_TRUE(out.quit);
    EXPECT_EQ(out.exit_status, 0);

    struct entry {
        int value;
        int code;
        const char* text;
    };
    // Entry values count from 1 while menu_labels counts from 0, and the codes do not follow the
    // entry order: 1, 2, 3 give 31, 32, 30.
    for (const entry& e : {entry{1, 31, "\n What is the desired node number?\n"},
                           entry{2, 32, "\n What is the desired element number?\n"},
                           entry{3, 30, "\n What is the desired material number?\n"}}) {
        // Set again in each pass, or the plain flag cleared by the previous entry would satisfy
        // the check below.
        color_choice = 1;
        before_plain_flag = 1;
        const std::string text = testsupport::run_with_console("0\n", [&] { out = apply_menu(e.value); });
        EXPECT_EQ(text, e.text);
        EXPECT_EQ(color_choice, e.code);
        EXPECT_EQ(before_plain_flag, 0);
        EXPECT_FALSE(out.quit);
    }
    EXPECT_EQ(node_choice, 0);
    EXPECT_EQ(ele_choice, 0);
    EXPECT_EQ(matl_choice, 0);
    // The material entry ran last, so its id flag is the one left on and the other two are off.
    EXPECT_EQ(matl_id_flag, 1);
    EXPECT_EQ(node_id_flag + ele_id_flag, 0);

    testsupport::ScratchDir dir;
    // Orthographic mode, so that the absent reshape cannot be put down to perspective mode, where
    // 'h' and 'v' ask for none.
    perspective_flag = 0;
    testsupport::capture_stdout([&] { out = apply_menu(menu_reparam); });
    EXPECT_FALSE(out.reshape);  // the new box waits for the next reshape
    EXPECT_FALSE(out.quit);
}

