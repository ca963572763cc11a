// Contour lines: where the colouring component crosses the inner band
// boundaries, over the same two triangles per element and the same corner
// values as the fill. Computed without GL; only the drawing needs a context.
#pragma once
#include <vector>

// One end of a segment, on the mesh edge from node `from` (value at or below
// the level) to node `to` (value above it), at the fraction t of the way.
// An end sitting on a node has t = 0 and from = to = that node. The same edge
// always gives the same record, so neighbouring triangles meet exactly.
struct contour_point {
    int from;
    int to;
    double t;
};

// Two points per segment, element after element, then the segments along edges.
struct contour_set {
    std::vector<contour_point> points;
};

// Segments of every level over the triangles (0, 3, 1) and (2, 1, 3) of every
// element whose corners are valid nodes. The value of node m is
// values[stride * m]. A segment separates the corners above the level from
// those at or below it (the bands' own rule: a value equal to a boundary lies
// in the band below); a level along an edge gives that edge once, a level
// touching a corner only gives nothing there. Levels that are not finite or
// repeat an earlier one, and triangles with a value that is not finite, give
// no segments.
void extract_contours(const int* connectivity, int element_count, int node_count, const double* values, int stride,
                      const double* levels, int level_count, contour_set& out);

// x, y of every point of `set` on the coordinates xy (x, y per node).
void contour_positions(const contour_set& set, const double* xy, std::vector<double>& out);

// The component that colours the mesh under colour code `code`: the nodal
// values with their stride and the inner band boundaries 1 to 7 in effect.
// False for the highlight codes, which have no component.
bool contour_source(int code, const double*& values, int& stride, double levels[7]);

// True when the mesh (deformed, or the undeformed one when `undeformed`) gets
// contour lines in this frame: contour_flag set, colour mode, a result code,
// and for the undeformed mesh only while it carries the result colours.
bool mesh_has_contours(bool undeformed);

// Positions of the lines on the coordinates xy (coords_after or
// coords_before) for the current colour code. The segments are extracted again
// only when the code, the band boundaries or the model change, the positions
// only then or when the amplification changes; every other call returns the
// kept arrays.
const std::vector<double>& current_contour_positions(const double* xy);

// Number of extractions so far (each one a walk over all elements).
unsigned contour_extraction_count();

// Draws the current lines on the coordinates xy: one pixel wide, black, over
// whatever is in the frame at their place. Needs a current GL context only.
void draw_contour_lines(const double* xy);
