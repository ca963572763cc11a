// Triangles that cannot colour a pixel, found without GL. A filled triangle
// colours only the pixels whose centres it covers; at a million elements in
// a small window most element triangles lie between pixel centres and send
// the renderer work that shows nowhere. Leaving exactly those out changes no
// pixel.
#pragma once
#include <cstdint>
#include <vector>

#include "meshview/mesh_arrays.h"

// Every node's reach in pixel centres under one frame's transform: in x, the
// first centre column at or right of the node (less a small margin for the
// rasteriser's sub-pixel snapping and float rounding) and the last one at or
// left of it (plus the margin), clamped to the viewport; the same in y. A
// triangle covers a centre only if the smallest first and the largest last
// of its corners meet in both directions. A node GL might clip (behind the
// eye, beyond the near or far plane) reaches the whole viewport, so nothing
// it belongs to is left out.
struct screen_nodes {
    std::vector<std::int16_t> first_x, last_x, first_y, last_y;
    int width = 0, height = 0;  // the viewport
};

// Projects 2-D node positions (z = 0) with the column-major model-view-projection
// matrix `mvp` into a width x height viewport at the window origin.
void project_nodes(const float* xy, int node_count, const double mvp[16], int width, int height, screen_nodes& out);

// Copies the triangles (3 indices each) of every run that can colour a pixel:
// a triangle is left out only when no pixel centre of the viewport lies
// within its bounding box widened by the margin. Runs count triangles
// here: `runs` and `kept_runs` give first triangle and triangle count; the
// kept runs keep their order and bands, empty ones are dropped.
void covering_triangles(const std::vector<unsigned>& triangles, const std::vector<colour_run>& runs,
                        const screen_nodes& nodes, std::vector<unsigned>& kept,
                        std::vector<colour_run>& kept_runs);

// The shortest model length that a pixel spans anywhere over the box
// [x0, x1] x [y0, y1] (z = 0) under `mvp` into a width x height viewport: no
// segment in the box shorter than this covers a whole pixel. A bound from
// below (each entry of the projection's derivative is bounded at the box's
// corners); 0 when a corner lies behind the eye or the box is empty.
double pixel_length(const double mvp[16], int width, int height, double x0, double x1, double y0, double y1);
