// The mesh window's projection as plain arithmetic, so a model point's pixel
// can be found without GL (tests, hit checks).
#pragma once
#include "meshview/view_matrices.h"

// Aspect ratio of the perspective frustum; a zero or negative size counts as 1
// so a minimised window never divides by zero.
double perspective_aspect(int width, int height);

struct window_point {
    double x = 0.0;  // pixel column from the left edge, pixel centres at .5
    double y = 0.0;  // pixel row from the bottom edge
    bool inside = false;  // between the near and far planes and inside the window
};

// Where model point (x, y, z) lands in a width x height window under the view
// state: translation pos_*, rotation angle_x, angle_y, angle_z, and the
// frustum or orthographic box chosen by perspective_flag.
window_point project_to_window(double x, double y, double z, int width, int height);

// The transform of a width x height frame under the view state, as the mesh
// window loads it into GL (mesh_reshape's projection) and draws with it
// (translation pos_*, then the rotations about x, y, z in single precision),
// for pictures made without GL. The viewport is at the origin.
view_matrices mesh_view_matrices(int width, int height);
// The column-major product projection x model-view of m, what takes a model point to clip coordinates.
void projection_times_modelview(const view_matrices& m, double (&mvp)[16]);
