// The transform of a drawn frame as GL holds it, and the arithmetic that takes
// a model point to its window pixel through it (what GL does to a vertex), so
// outline decisions and picking see exactly what the frame shows.
#pragma once
#include <vector>

struct view_matrices {
    double modelview[16] = {};   // column-major, as GL returns it
    double projection[16] = {};  // column-major
    int viewport[4] = {};        // x, y, width, height in pixels
    bool valid = false;          // false until a frame has been drawn
};

struct screen_point {
    double x = 0.0;  // window x in pixels from the left edge (pixel centres at .5)
    double y = 0.0;  // window y in pixels from the bottom edge
    double z = 0.0;  // depth in 0 .. 1
    bool visible = false;  // in front of the eye and between the near and far planes
};

screen_point project_point(const view_matrices& m, double x, double y, double z);

// Projection times model-view for points with z = 0: the four rows that take
// (x, y, 1) to clip coordinates, as project_point computes them.
void plane_to_clip(const view_matrices& m, double (&c)[4][3]);

// Window x, y of every node (z = 0) under m, two floats a node; NaN for a node
// behind the eye or outside the depth range (GL clips such elements itself).
void project_nodes(const double* xy, int node_count, const view_matrices& m, std::vector<float>& window_xy);

// The matrices of the current GL context (model-view, projection, viewport).
// Needs only a current context, no window toolkit.
view_matrices read_view_matrices();
