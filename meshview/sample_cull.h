// Triangles that cannot colour a pixel, found without GL. A filled triangle
// colours only the pixels whose centres it covers; at a million elements in
// a small window most element triangles lie between pixel centres and send
// the renderer work that shows nowhere. Leaving exactly those out changes no
// pixel. The projected node positions are kept for other per-frame filters of
// the elements (by their size on screen).
#pragma once
#include <vector>

#include "meshview/mesh_arrays.h"

// Node positions in window pixels under one frame's transform.
struct screen_nodes {
    std::vector<float> x, y;           // window position of every node (pixel centres at .5)
    std::vector<unsigned char> plain;  // 1 = in front of the eye, between near and far: the position is where GL puts it
    int width = 0, height = 0;         // the viewport
};

// Projects 2-D node positions (z = 0) with the column-major model-view-projection
// matrix `mvp` into a width x height viewport at the window origin.
void project_nodes(const float* xy, int node_count, const double mvp[16], int width, int height, screen_nodes& out);

// Copies the triangles (3 indices each) of every run that can colour a pixel:
// a triangle is left out only when all its corners are plain and no centre
// of a pixel of the viewport lies within its bounding box widened by a small
// margin (for the rasteriser's sub-pixel snapping and float rounding). Runs count triangles
// here: `runs` and `kept_runs` give first triangle and triangle count; the
// kept runs keep their order and bands, empty ones are dropped.
void covering_triangles(const std::vector<unsigned>& triangles, const std::vector<colour_run>& runs,
                        const screen_nodes& nodes, std::vector<unsigned>& kept,
                        std::vector<colour_run>& kept_runs);
