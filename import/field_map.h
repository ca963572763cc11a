// The named arrays of a solver's file as the viewer's nodal results: which
// array is the displacement, the stress and the strain, how its components
// are laid out, and its values at every node of the viewer's mesh.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "import/import_mesh.h"
#include "import/mesh_check.h"
#include "import/quad_cut.h"

enum class FieldRole : unsigned char { displacement, stress, strain };

// The layouts of the arrays that are read, by their component count.
enum class FieldLayout : unsigned char {
    vector2,         // x, y
    vector3,         // x, y, z (z zero everywhere)
    voigt3,          // xx, yy, xy
    full2,           // xx, xy, yx, yy
    plane4,          // xx, yy, zz, xy
    symmetric6,      // xx, yy, zz, xy, yz, xz (VTK's order of a symmetric tensor)
    full3,           // xx, xy, xz, yx, yy, yz, zx, zy, zz
    padded2,         // xx, xy, yx, yy, then five zeros (DOLFINx 0.5's VTKFile writes plane tensors so)
};

struct FieldPick {
    const DataArray* array = nullptr;  // in the first step converted; null: none, written as zeros
    FieldLayout layout = FieldLayout::vector2;
    bool chosen = false;               // named on the command line
};

// The arrays of the step that become the three fields: the named ones, or
// else the one array whose name solvers use for each. False with a message
// (a name not found, two candidates, a wrong component count).
bool pick_fields(const ImportMesh& mesh, const ImportStep& step, const ImportOptions& options,
                 std::array<FieldPick, 3>* picks, std::string* error);

// The summary's words for a pick ("point array 'u' (3 components: x, y, z; z zero everywhere, dropped)").
std::string describe_pick(FieldRole role, const FieldPick& pick);

// Nodal results on every viewer node (the file's points, then the added ones).
struct NodalResults {
    std::vector<double> displacement;  // 2 per node
    std::vector<double> stress;        // 5 per node: xx, yy, xy, I, II
    std::vector<double> strain;        // 5 per node: xx, yy, engineering xy, I, II
};

// The fields of one step at every node: the step's arrays by the names and
// layouts of `picks`, cell arrays averaged to the nodes over the cells at
// each node, added nodes valued through the cells' shape functions, and the
// principal values. False with a message naming the file and array.
bool map_fields(const ImportMesh& mesh, const SurfaceMesh& surface, const QuadCut& cut, const ImportStep& step,
                const std::array<FieldPick, 3>& picks, NodalResults* results, std::string* error);

// Principal values I and II of every node's stress and strain (5 per node:
// xx, yy, tensor xy, then I, II), and the strain's xy made the engineering
// shear strain that the viewer's files hold.
void add_principal_values(double* stress, double* strain, std::size_t nodes);
