// The plane element families of CalculiX and how each becomes four-node
// quads of the viewer: each family is cut as the import layer cuts every
// plane cell (import/quad_cut.h). Every node of the deck's elements stays a
// node of the viewer's mesh.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "import/quad_cut.h"

inline constexpr int ccx_max_element_nodes = 8;
inline constexpr int ccx_inside = cut_inside;  // in a cut: the added node inside the element

// A family is the cut of its cell kind, with CalculiX's name and theory.
struct CcxFamily : CutPattern {
    const char* type;  // the TYPE= of *ELEMENT, upper case
    int theory;        // plane theory code of the viewer: 1 plane stress, 2 plane strain, 3 axisymmetric
};

// The family of an *ELEMENT TYPE= (upper case), or nullptr for one not converted.
const CcxFamily* find_ccx_family(std::string_view type);
const CcxFamily& ccx_family(int index);  // by its number in the table
int ccx_family_index(const CcxFamily& family);

// The types that are converted, for messages.
const char* ccx_family_names();
const char* ccx_theory_name(int theory);  // "plane stress", "plane strain", "axisymmetric"

// Deck elements cut into viewer quads. Node indices below `frd_nodes` are the
// deck's nodes; from there on the added nodes, one per cut element, in the
// order of the elements.
using CcxCut = QuadCut;

// Cuts the elements: `nodes` holds ccx_max_element_nodes node indices per
// element (as the deck lists them), `family` the family number of each.
void cut_ccx_elements(const std::vector<int>& nodes, const std::vector<unsigned char>& family, std::size_t frd_nodes,
                      CcxCut* cut);

// Gives each added node values[stride * node + k] (k < count) from the
// element's nodes through its shape functions.
void interpolate_added_nodes(const std::vector<int>& nodes, const std::vector<unsigned char>& family, const CcxCut& cut,
                             std::size_t frd_nodes, double* values, int stride, int count);
