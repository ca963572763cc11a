// How a plane cell becomes four-node quads of the viewer, for every front
// end (CalculiX elements and the cells of VTK, Gmsh and XDMF files alike).
// A triangle is a quad with its last node repeated; an 8-node quad or a
// 6-node triangle is cut through its midside nodes and one node added
// inside, whose values come from the cell's shape functions; a 9-node quad
// is cut through its midside nodes and its own centre node. Every node of
// the cells stays a node of the viewer's mesh, and the quads cover exactly
// the cells.
#pragma once

#include <cstddef>
#include <vector>

#include "import/import_mesh.h"

inline constexpr int cut_inside = -1;    // in a cut: the added node inside the cell
inline constexpr int cut_max_nodes = 9;  // nodes of the largest cell that is cut

struct CutPattern {
    int nodes;             // nodes of one cell
    int quads;             // viewer quads made of one cell
    int cut[4][4];         // their corners: local node numbers, or cut_inside
    const double* inside;  // shape-function values of the cell's nodes at the added node; null: none added
};

namespace cut_detail {
// Quadratic shape functions at the cell's middle: for the 8-node quad at
// (0, 0), -1/4 at the corners and 1/2 at the midsides; for the 6-node
// triangle at its centroid, -1/9 at the corners and 4/9 at the midsides.
inline constexpr double quad8_middle[8] = {-0.25, -0.25, -0.25, -0.25, 0.5, 0.5, 0.5, 0.5};
inline constexpr double tri6_middle[6] = {-1.0 / 9, -1.0 / 9, -1.0 / 9, 4.0 / 9, 4.0 / 9, 4.0 / 9};
}  // namespace cut_detail

// Counter-clockwise cells give counter-clockwise quads: corners first, the
// midside nodes between n1 and n2, n2 and n3, ..., the centre node last.
#define I cut_inside
inline constexpr CutPattern triangle3_cut = {3, 1, {{0, 1, 2, 2}}, nullptr};
inline constexpr CutPattern quad4_cut = {4, 1, {{0, 1, 2, 3}}, nullptr};
inline constexpr CutPattern triangle6_cut = {6, 3, {{0, 3, I, 5}, {3, 1, 4, I}, {5, I, 4, 2}}, cut_detail::tri6_middle};
inline constexpr CutPattern quad8_cut = {8, 4, {{0, 4, I, 7}, {4, 1, 5, I}, {I, 5, 2, 6}, {7, I, 6, 3}},
                                         cut_detail::quad8_middle};
inline constexpr CutPattern quad9_cut = {9, 4, {{0, 4, 8, 7}, {4, 1, 5, 8}, {8, 5, 2, 6}, {7, 8, 6, 3}}, nullptr};
#undef I

// The cut of a surface kind (triangle3 to quad9).
const CutPattern& cut_pattern(CellKind kind);

// Cells cut into viewer quads. Node indices below `first_added` are the
// cells' own nodes; from there on the added nodes, one per cell that adds
// one, in the order of the cells.
struct QuadCut {
    std::vector<int> connectivity;   // 4 node indices per viewer element
    std::vector<int> source;         // cell index of each viewer element
    std::vector<int> added_element;  // cell index of each added node
};

// The cells: `stride` node indices per cell in `nodes`, and the cut of cell
// e is patterns[pattern_of[e]]. Runs of `part_size` cells and more are cut
// in parts on every core.
struct CutCells {
    const std::vector<int>& nodes;
    int stride;
    const std::vector<unsigned char>& pattern_of;
    const CutPattern* const* patterns;
};

void cut_cells(const CutCells& cells, std::size_t first_added, std::size_t part_size, QuadCut* cut);

// Gives each added node values[value_stride * node + k] (k < count) from the
// cell's nodes through its shape functions.
void interpolate_added_nodes(const CutCells& cells, const QuadCut& cut, std::size_t first_added, double* values,
                             int value_stride, int count);
