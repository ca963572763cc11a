// Mouse drags of the mesh window: one drag at a time, from a press to the
// release of the same button, always computed from the values at the press.
#pragma once
#include "meshview/view_state.h"

constexpr double drag_degrees_per_pixel = 0.5;  // rotation per pixel
constexpr double drag_units_per_pixel = 0.01;   // translation per pixel, model units

// The toolkit's button numbers.
constexpr int drag_left = 0, drag_middle = 1, drag_right = 2;

// A press starts a drag unless one is in progress.
void drag_press(int button, int x, int y);
// The release of the dragging button ends the drag; other releases are ignored.
void drag_release(int button);
// Pointer motion with a button held: sets the dragged values from the press.
void drag_motion(int x, int y);
