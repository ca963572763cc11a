// Triangles that cannot colour a pixel, found without GL. A filled triangle
// colours only the pixels whose centres it covers; at a million elements in
// a small window most element triangles lie between pixel centres and send
// the renderer work that shows nowhere. Leaving exactly those out changes no
// pixel.
#pragma once
#include <cstddef>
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

// A grid of square buckets in model space over a shape's triangles, taken two
// by two (the two triangles of an element), each pair listed in every bucket
// its box overlaps; built once for a shape. A frame then finds the triangles
// that can colour a pixel from the pixel centres: each centre is taken back
// to the mesh's plane and tested against the pairs of its bucket only, so the
// work follows the pixels the mesh covers, not the model's size.
struct triangle_buckets {
    double x0 = 0, y0 = 0, side = 1;  // the grid's lower left corner and its buckets' side
    int columns = 0, rows = 0;
    float box[4] = {0, 0, 0, 0};  // x0, x1, y0, y1 of every node of the triangles
    // One pair in one bucket, with its box (x0, x1, y0, y1) in 64ths of a side
    // from the bucket's lower left corner, rounded outward and clamped to
    // [-128, 127]: a centre rejects most of its bucket's pairs on these
    // without reading their triangles and nodes, scattered over the model.
    struct entry {
        unsigned pair;  // pair k is triangles 2k and 2k + 1
        std::int8_t box[4];
    };
    std::vector<unsigned> start;  // pairs of bucket b: pairs[start[b]] to pairs[start[b + 1]]
    std::vector<entry> pairs;
    std::size_t triangles = 0;    // triangles they were built over; 0 when they cannot serve
};
// Leaves `out` unable to serve (triangles 0) for coordinates that are not
// finite or pairs spread over too many buckets.
void build_triangle_buckets(const std::vector<unsigned>& triangles, const float* xy, triangle_buckets& out);

// The triangles that can colour a pixel centre, in order and by runs as
// covering_triangles gives them (first triangle and count), found through the
// buckets: each centre over the shape, taken back to the plane, keeps every
// triangle of its bucket that it lies in or within a 128th of a pixel of:
// every triangle that colours a pixel, and where the elements are smaller
// than the pixels far fewer than covering_triangles keeps. False, with
// nothing kept, where it cannot serve (buckets that cannot, a shape that
// reaches behind the eye or out of the depth range): covering_triangles is
// then the way.
bool centre_triangles(const std::vector<unsigned>& triangles, const triangle_buckets& buckets, const float* xy,
                      const std::vector<colour_run>& runs, const double mvp[16], int width, int height,
                      std::vector<unsigned>& kept, std::vector<colour_run>& kept_runs);

// The shortest model length that a pixel spans anywhere over the box
// [x0, x1] x [y0, y1] (z = 0) under `mvp` into a width x height viewport: no
// segment in the box shorter than this covers a whole pixel. A bound from
// below (each entry of the projection's derivative is bounded at the box's
// corners); 0 when a corner lies behind the eye or the box is empty.
double pixel_length(const double mvp[16], int width, int height, double x0, double x1, double y0, double y1);

// The `components` floats of `from` (per node) of every corner in `corners`,
// one corner after the other: the kept triangles of a large model, drawn
// from these copies without indices, give the renderer its vertices in
// order instead of one scattered read after another.
void corner_values(const std::vector<unsigned>& corners, const float* from, int components, std::vector<float>& out);
