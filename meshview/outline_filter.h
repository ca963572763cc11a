// Which element outlines are worth drawing: on a large model most elements are
// smaller on screen than their own 2-pixel outline, which then hides every
// fill colour. Decided per element from its projected corners, so a graded
// mesh keeps its outlines where it is coarse.
#pragma once
#include <vector>

#include "meshview/mesh_arrays.h"
#include "meshview/view_matrices.h"

constexpr double outline_min_span = 3.0;  // pixels an element must span to keep its outline

// Narrowest width in pixels of the quadrilateral with these window corners
// (the width of their convex hull, over all directions): a thin sliver spans
// little however long it is. 0 when all corners fall on one point.
double screen_span(const double (&x)[4], const double (&y)[4]);

// 1 for every drawn slot of `indices` whose element spans at least
// outline_min_span pixels, or has a corner without a window position (kept as
// GL draws it), 0 for the others.
void select_outlines(const mesh_indices& indices, const int* connectivity, const std::vector<float>& window_xy,
                     std::vector<unsigned char>& shown);

// The outline segments of the shown slots, in slot order: 8 indices a slot,
// its element's sides 3-2, 2-1, 1-0 and 0-3.
void shown_outline_indices(const mesh_indices& indices, const int* connectivity, const std::vector<unsigned char>& shown,
                           std::vector<unsigned>& out);

// The outlines a frame draws of the mesh placed by xy, by outline_mode,
// solid_flag (outline-only drawing keeps them all) and frame_matrices:
// null for every outline, else the mask of select_outlines (all zero for
// outline_none). The mask lives until the next call.
const std::vector<unsigned char>* frame_outline_mask(const mesh_indices& indices, const double* xy);
