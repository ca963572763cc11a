// Mouse drags of the mesh window.
#include "meshview/mouse_drag.h"
#include "tests/meshview/input_fixture.h"

// Checks how a press, motions and a release change the global view values. The press keeps the
// button, the pointer position and the view values; a motion applies the whole offset since that
// press, at 0.5 of angle or 0.01 of position per pixel. The release of the dragging button sets
// mouse_button back to -1. In this first case dy -20 takes 10 off angle_x and dx 30 adds 15 to
// angle_y.
TEST_F(InputTest, RightDragRotatesAboutXAndY)
{
    angle_x = 10.0;
    angle_y = -4.0;
    drag_press(drag_right, 100, 100);
    EXPECT_EQ(mouse_button, drag_right);
    drag_motion(130, 80);  // dx 30, dy -20
    EXPECT_DOUBLE_EQ(angle_x, 10.0 - 10.0);
    EXPECT_DOUBLE_EQ(angle_y, -4.0 + 15.0);
    EXPECT_EQ(angle_z, 0.0);
    EXPECT_EQ(pos_x, 0.5);
    EXPECT_EQ(pos_z, -10.0);
}

TEST_F(InputTest, MiddleDragFollowsThePointer)
{
    drag_press(drag_middle, 50, 60);
    // Window y grows downwards, so dy -40 raises pos_y by 40 * 0.01 = 0.4.
    drag_motion(70, 20);  // dx 20, dy -40
    EXPECT_DOUBLE_EQ(pos_x, 0.5 + 0.2);
    EXPECT_DOUBLE_EQ(pos_y, -0.5 + 0.4);
    EXPECT_EQ(pos_z, -10.0);
    EXPECT_EQ(angle_x, 0.0);
}

TEST_F(InputTest, LeftDragZoomsAndTurnsAboutZ)
{
    angle_z = 2.0;
    drag_press(drag_left, 10, 10);
    // dy 100 adds 100 * 0.01 to pos_z, and dx 4 takes 4 * 0.5 off angle_z.
    drag_motion(14, 110);  // dx 4, dy 100
    EXPECT_DOUBLE_EQ(pos_z, -10.0 + 1.0);
    EXPECT_DOUBLE_EQ(angle_z, 2.0 - 2.0);
    EXPECT_EQ(pos_x, 0.5);
    EXPECT_EQ(angle_y, 0.0);
}

TEST_F(InputTest, DragBackToStartRestoresSinglePrecisionValues)
{
    angle_x = 0.1;
    angle_y = 1.0 / 3.0;
    drag_press(drag_right, 5, 5);
    drag_motion(205, 305);
    drag_motion(5, 5);
    EXPECT_EQ(angle_x, static_cast<double>(0.1f));
    EXPECT_EQ(angle_y, static_cast<double>(static_cast<float>(1.0 / 3.0)));
    EXPECT_NE(angle_x, 0.1);  // the press remembered a float
    // Without this release the middle press below would be ignored as a second button.
    drag_release(drag_right);

    pos_x = 0.3;
    pos_y = 0.7;
    drag_press(drag_middle, 5, 5);
    drag_motion(40, -40);
    drag_motion(5, 5);
    EXPECT_EQ(pos_x, static_cast<double>(0.3f));
    EXPECT_EQ(pos_y, static_cast<double>(0.7f));
}

TEST_F(InputTest, SecondButtonDuringDragIsIgnored)
{
    drag_press(drag_right, 100, 100);
    drag_press(drag_left, 0, 0);  // ignored: the right drag goes on
    EXPECT_EQ(mouse_button, drag_right);
    EXPECT_EQ(mouse_x0, 100);
    drag_motion(110, 100);
    EXPECT_DOUBLE_EQ(angle_y, 5.0);
    EXPECT_EQ(angle_z, 0.0);
    EXPECT_EQ(pos_z, -10.0);
    drag_release(drag_left);  // not the dragging button
    EXPECT_EQ(mouse_button, drag_right);
    drag_motion(120, 100);
    EXPECT_DOUBLE_EQ(angle_y, 10.0);
    drag_release(drag_right);
    EXPECT_EQ(mouse_button, -1);

    // Motion without a drag changes nothing; the next press starts afresh.
    drag_motion(300, 300);
    EXPECT_DOUBLE_EQ(angle_y, 10.0);
    drag_press(drag_left, 300, 300);
    drag_motion(300, 310);
    EXPECT_DOUBLE_EQ(pos_z, -10.0 + 0.1);
    EXPECT_DOUBLE_EQ(angle_y, 10.0);
}
