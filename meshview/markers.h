// Axes, prescribed-displacement marks and force arrows as lists of lines and
// points, made without GL: the display lists and the frame draw them through
// GL, the vector pictures project them onto the page.
#pragma once
#include <vector>

#include "model/model_store.h"

// Lines (two points each) or square points of one colour and size.
struct marker_batch {
    bool points = false;
    float rgb[3] = {0, 0, 0};
    float size = 0;           // line width or point side in pixels; 0: the width the frame before left (2)
    std::vector<double> xyz;  // model positions, x, y, z each, in the single precision GL is given
};

// Axes with their ticks and the letters x, y, z at their ends.
void axes_markers(std::vector<marker_batch>& out);
// A line towards each prescribed direction and a blue point at every prescribed node.
void prescribed_markers(boundary_set b, const double* xy, std::vector<marker_batch>& out);
// An arrow line from each loaded node to its tail, and a red point at the node.
void force_markers(boundary_set b, const double* xy, const double* tails, std::vector<marker_batch>& out);
// What the frame draws before the meshes, by axes_flag, applied_disp_flag,
// applied_force_flag and the meshes shown, in its order.
void frame_markers(std::vector<marker_batch>& out);
// Tails of the drawn arrows (force_arrow_tails): each loaded node's position in xy minus its arrow vector.
void set_force_tails(const double* xy);
