// Values along a line: sample points located in the elements through a grid
// of buckets, each value interpolated with the element's own bilinear shape
// functions (inverse map of the quad), and the CSV text of the samples.
// Computed without GL.
#pragma once
#include <string>
#include <vector>

#include "meshview/view_matrices.h"

// A line in the model's plane, from its first end to its second.
struct line_segment {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
};

// Buckets over the bounding box of the mesh: each holds the elements whose
// bounding boxes overlap it, in element order. About one bucket per element.
struct element_grid {
    const double* xy = nullptr;  // the coordinates it was built on
    int nx = 0, ny = 0;          // buckets along x and y
    double x0 = 0.0, y0 = 0.0;   // lower-left corner of the grid
    double inv_w = 0.0, inv_h = 0.0;  // buckets per model unit along x and y
    std::vector<int> first;      // nx * ny + 1 offsets into items
    std::vector<int> items;      // element numbers, bucket after bucket
};

// Builds the grid over the elements whose corners are valid nodes, placed by xy.
void build_element_grid(const int* connectivity, int element_count, int node_count, const double* xy,
                        element_grid& grid);

// Local coordinates (xi, eta in -1 .. 1) of point (px, py) in the quad whose
// corners are (cx[j], cy[j]), j = 0..3, by Newton's method on the bilinear
// map. False when the point lies outside the quad (beyond a part in a
// thousand million of its local range) or the map cannot be inverted there.
bool inverse_bilinear(const double (&cx)[4], const double (&cy)[4], double px, double py, double& xi, double& eta);

// One sample point: where it is, the element that holds it (-1 for a gap)
// and the weights of that element's four corner nodes.
struct line_sample {
    double distance = 0.0;  // from the first end
    double x = 0.0, y = 0.0;
    int element = -1;
    int nodes[4] = {};
    double weights[4] = {};
};

// The element holding (px, py): the lowest-numbered one that contains it.
// False outside every element.
bool locate_point(const element_grid& grid, const int* connectivity, int node_count, double px, double py,
                  line_sample& where);

// `points` (2 or more) evenly spaced samples from the first end to the second, both ends included.
std::vector<line_sample> sample_line(const element_grid& grid, const int* connectivity, int node_count,
                                     const line_segment& line, int points);

// Value at a sample of the nodal field values[stride * n]; NaN in a gap.
double sample_value(const line_sample& s, const double* values, int stride);

// True when at least one sample lies in an element.
bool line_meets_mesh(const std::vector<line_sample>& samples);

// The CSV of the samples: a header line naming the columns, then per point
// distance, x, y, element and the twelve components (strain and stress xx,
// yy, xy, I, II, displacement x, y) with 9 significant digits; a gap leaves
// the element and the components empty.
std::string line_csv(const std::vector<line_sample>& samples, const double* strain, const double* stress,
                     const double* displacements);

// The point of the model's plane (z = 0) seen at window point (wx, wy)
// (pixels, y from the bottom) through m. False when the plane is seen
// edge-on there or the point lies behind the eye.
bool unproject_to_plane(const view_matrices& m, double wx, double wy, double& x, double& y);
