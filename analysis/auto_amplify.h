// The amplification that makes a shape readable whatever the scale of its
// displacements (a mode's are arbitrary): the largest displacement drawn a
// tenth of the model's size.
#pragma once
#include <string>

// A tenth of the larger side of the undeformed nodes' bounding box over the
// largest length of a node's displacement (x, y pairs of node_count nodes);
// 0 when no node moves (or the numbers are not finite).
double auto_amplification(const double* coords_before, const double* displacements, int node_count);

// The console line that says the factor chosen so.
std::string auto_amplification_line(double factor);
