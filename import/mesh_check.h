// The checks of a mesh read from a solver's file and its surface cells in
// the form the cut takes: the viewer is plane and its elements are quads.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "import/import_mesh.h"
#include "import/quad_cut.h"

struct SurfaceMesh {
    std::size_t points = 0;                 // points of the file: the viewer's first nodes, in the file's order
    std::size_t cells = 0;                  // cells of every block, lines and vertices included
    std::vector<int> nodes;                 // cut_max_nodes point indices per surface cell, counter-clockwise
    std::vector<unsigned char> kind;        // CellKind of each surface cell
    std::vector<std::size_t> cell_index;    // place of each surface cell among all cells (for cell arrays)
    std::array<std::size_t, 5> per_kind{};  // surface cells of each kind, triangle3 to quad9
    std::size_t lines = 0, vertices = 0;    // cells left out
    std::size_t reversed = 0;               // cells the file lists clockwise, taken the other way round
    std::vector<double> coords;             // x, y of every point
    double z = 0;                           // the plane's z
};

// The cut's table for SurfaceMesh::kind.
const CutPattern* const* surface_patterns();
inline CutCells surface_cells(const SurfaceMesh& s) { return {s.nodes, cut_max_nodes, s.kind, surface_patterns()}; }

// Checks the points (three per point, finite, one z for all) and the cells
// (no solid, indices of existing points, at least one surface cell) and
// gathers the surface cells. False with one message naming the file.
bool gather_surface(const ImportMesh& mesh, SurfaceMesh* surface, std::string* error);
