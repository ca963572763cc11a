/*
 * Turns pointer positions into changes of the view state. A press stores the pointer position and
 * the view values its button controls, motion recomputes those values from the stored ones, and
 * the release frees the slot. Rounding therefore cannot add up over a long drag.
 */
#include "meshview/mouse_drag.h"

#include "analysis/analysis_state.h"
#include "meshview/view_state.h"

// -1 matches no drag button, so motion without a drag changes nothing.
int mouse_button = -1;
int mouse_x0 = 0, mouse_y0 = 0;
float start_pos_x = 0.0f, start_pos_y = 0.0f, start_pos_z = 0.0f;
float start_angle_x = 0.0f, start_angle_y = 0.0f, start_angle_z = 0.0f;

void drag_press(int button, int x, int y)
{
    if (mouse_button != -1) return;  // one drag at a time
    mouse_x0 = x;
    mouse_y0 = y;
    mouse_button = button;
    switch (button) {
    case drag_left:
        start_pos_z = static_cast<float>(pos_z);
        start_angle_z = static_cast<float>(angle_z);
        break;
    case drag_middle:
        start_pos_x = static_cast<float>(pos_x);
        start_pos_y = static_cast<float>(pos_y);
        break;
    case drag_right:
        start_angle_x = static_cast<float>(angle_x);
        start_angle_y = static_cast<float>(angle_y);
        break;
    default: break;
    }
}

void drag_release(int button)
{
    if (button == mouse_button) mouse_button = -1;
}

void drag_motion(int x, int y)
{
    const int dx = x - mouse_x0;
    const int dy = y - mouse_y0;
    switch (mouse_button) {
    case drag_right:
        angle_x = start_angle_x + drag_degrees_per_pixel * dy;
        angle_y = start_angle_y + drag_degrees_per_pixel * dx;
        break;
    case drag_middle:
        pos_x = start_pos_x + drag_units_per_pixel * dx;
        // Toolkit y grows downward, so the minus makes the mesh follow the pointer: 50 pixels up
        // is dy = -50, which adds 0.5 to pos_y.
        pos_y = start_pos_y - drag_units_per_pixel * dy;
        break;
    case drag_left:
        pos_z = start_pos_z + drag_units_per_pixel * dy;
        angle_z = start_angle_z - drag_degrees_per_pixel * dx;
        break;
    default: break;
    }
}
