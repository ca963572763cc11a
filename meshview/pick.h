// Clicking a node of the mesh window: a left press and release without a
// drag picks the node nearest to the pointer on the screen, on the mesh that
// is shown, through the matrices of the frame the user sees.
#pragma once
#include <string>

#include "meshview/view_matrices.h"

constexpr int click_slop = 2;         // pixels the pointer may move between press and release of a click
constexpr double pick_radius = 10.0;  // pixels from the pointer within which a node is picked

// Call with every press before drag_press, with every motion, and with every
// release after drag_release; click_release is true when the left button's
// press and release made a click. Drags go on as before either way.
void click_press(int button, int x, int y);
void click_motion(int x, int y);
bool click_release(int button, int x, int y);

// The coordinates of the mesh a click picks on: the deformed mesh when it is
// shown, else the undeformed one when that is shown, else null.
const double* shown_coords();

// Node nearest to window point (wx, wy) (pixels, y from the bottom) among the
// corners of drawable elements placed by xy under m, within `radius`;
// -1 when there is none. Ties go to the lower node number.
int nearest_node(const double* xy, const view_matrices& m, double wx, double wy, double radius);

// True when window point (wx, wy) lies on a drawable element of the mesh placed
// by xy under m (inside one of its two triangles as the frame draws them).
bool over_mesh(const double* xy, const view_matrices& m, double wx, double wy);

// The console block of a picked node: number, coordinates before and after,
// displacements, stresses and strains.
std::string picked_node_block(int node);

// The window point (pixels, y from the bottom) at the centre of the pixel at
// toolkit position (x, y) (y from the top) of the last drawn frame.
void click_window_point(int x, int y, double& wx, double& wy);

// A click at toolkit window position (x, y) (y from the top): picks through
// frame_matrices, prints the block and marks the node; with no node near,
// a click on the background clears the mark and one on the mesh changes nothing.
void pick_at(int x, int y);
