/*
 * Keeps one constant table that pairs each convertible element type with its cut pattern and plane
 * theory, and passes whole meshes to the import layer's cutter through it. A family number is a
 * position in that table: the lookup by type name gives an entry, its position is what the element
 * lists carry, and cutting and interpolation turn the number back into a pattern.
 */
#include "ccx/ccx_elements.h"

#include <array>
#include <iterator>

#include "ccx/ccx_state.h"

namespace {

#define TRI3(t, th) {triangle3_cut, t, th}
#define QUAD4(t, th) {quad4_cut, t, th}
#define TRI6(t, th) {triangle6_cut, t, th}
#define QUAD8(t, th) {quad8_cut, t, th}

// The order fixes the family numbers: CPS4 is 0 and CPS3 is 6, and an entry put in between
// renumbers those after it. The element lists hold the number as an unsigned char, so it has to
// stay below 256.
const CcxFamily families[] = {
    QUAD4("CPS4", 1), QUAD4("CPS4R", 1), QUAD4("CPE4", 2), QUAD4("CPE4R", 2), QUAD4("CAX4", 3), QUAD4("CAX4R", 3),
    TRI3("CPS3", 1),  TRI3("CPE3", 2),   TRI3("CAX3", 3),
    TRI6("CPS6", 1),  TRI6("CPE6", 2),   TRI6("CAX6", 3),
    QUAD8("CPS8", 1), QUAD8("CPS8R", 1), QUAD8("CPE8", 2), QUAD8("CPE8R", 2), QUAD8("CAX8", 3), QUAD8("CAX8R", 3),
};

#undef TRI3
#undef QUAD4
#undef TRI6
#undef QUAD8

constexpr std::size_t family_count = std::size(families);

// The families as the cut's table, by family number.
const CutPattern* const* patterns()
{
    // Built once, on first use. The pointers stay good because the families have static storage.
    static const std::array<const CutPattern*, family_count> table = [] {
        std::array<const CutPattern*, family_count> t{};
        for (std::size_t k = 0; k < family_count; ++k) t[k] = &families[k];
        return t;
    }();
    return table.data();
}

}  // namespace

const CcxFamily* find_ccx_family(std::string_view type)
{
    for (const CcxFamily& f : families)
        if (type == f.type) return &f;
    return nullptr;
}

// The index is not checked; it must come from ccx_family_index.
const CcxFamily& ccx_family(int index) { return families[index]; }

// The argument must be an entry of the table itself, since its address gives the number; a copy
// has no position in it.
int ccx_family_index(const CcxFamily& family) { return static_cast<int>(&family - families); }

const char* ccx_family_names()
{
    return "CPS3, CPS4, CPS4R, CPS6, CPS8, CPS8R (plane stress), CPE3, CPE4, CPE4R, CPE6, CPE8, CPE8R (plane strain) "
           "or CAX3, CAX4, CAX4R, CAX6, CAX8, CAX8R (axisymmetric)";
}

const char* ccx_theory_name(int theory)
{
    return theory == 1 ? "plane stress" : theory == 2 ? "plane strain" : "axisymmetric";
}

void cut_ccx_elements(const std::vector<int>& nodes, const std::vector<unsigned char>& family, std::size_t frd_nodes,
                      CcxCut* cut)
{
    cut_cells({nodes, ccx_max_element_nodes, family, patterns()}, frd_nodes, ccx_side_by_side_lines, cut);
}

void interpolate_added_nodes(const std::vector<int>& nodes, const std::vector<unsigned char>& family, const CcxCut& cut,
                             std::size_t frd_nodes, double* values, int stride, int count)
{
    interpolate_added_nodes({nodes, ccx_max_element_nodes, family, patterns()}, cut, frd_nodes, values, stride, count);
}
