#include "ccx/ccx_elements.h"

#include <iterator>

#include "ccx/ccx_state.h"
#include "model/cores.h"

namespace {

constexpr int C = ccx_inside;

// Quadratic shape functions at the element's middle: for the 8-node quad at
// (0, 0), -1/4 at the corners and 1/2 at the midsides; for the 6-node
// triangle at its centroid, -1/9 at the corners and 4/9 at the midsides.
constexpr double quad8_middle[8] = {-0.25, -0.25, -0.25, -0.25, 0.5, 0.5, 0.5, 0.5};
constexpr double tri6_middle[6] = {-1.0 / 9, -1.0 / 9, -1.0 / 9, 4.0 / 9, 4.0 / 9, 4.0 / 9};

// Counter-clockwise elements give counter-clockwise quads: corners first,
// the midside nodes n5.. between n1 and n2, n2 and n3, ...
#define TRI3(t, th) {t, th, 3, 1, {{0, 1, 2, 2}}, nullptr}
#define QUAD4(t, th) {t, th, 4, 1, {{0, 1, 2, 3}}, nullptr}
#define TRI6(t, th) {t, th, 6, 3, {{0, 3, C, 5}, {3, 1, 4, C}, {5, C, 4, 2}}, tri6_middle}
#define QUAD8(t, th) {t, th, 8, 4, {{0, 4, C, 7}, {4, 1, 5, C}, {C, 5, 2, 6}, {7, C, 6, 3}}, quad8_middle}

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

}  // namespace

const CcxFamily* find_ccx_family(std::string_view type)
{
    for (const CcxFamily& f : families)
        if (type == f.type) return &f;
    return nullptr;
}

const CcxFamily& ccx_family(int index) { return families[index]; }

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
    // In parts on every core: each part counts its quads and added nodes,
    // which places it, and then fills its places.
    const std::size_t count = family.size(), parts = part_count(count, ccx_side_by_side_lines);
    std::vector<std::size_t> quads(parts + 1, 0), added(parts + 1, 0);  // where each part starts
    for_each_part(parts, count, [&](std::size_t p, std::size_t first, std::size_t last) {
        for (std::size_t e = first; e < last; ++e) {
            quads[p + 1] += static_cast<std::size_t>(families[family[e]].quads);
            added[p + 1] += families[family[e]].inside != nullptr;
        }
    });
    for (std::size_t p = 0; p < parts; ++p) {
        quads[p + 1] += quads[p];
        added[p + 1] += added[p];
    }
    reserve_in_parts(cut->connectivity, 4 * quads[parts]);
    reserve_in_parts(cut->source, quads[parts]);
    reserve_in_parts(cut->added_element, added[parts]);
    cut->connectivity.resize(4 * quads[parts]);
    cut->source.resize(quads[parts]);
    cut->added_element.resize(added[parts]);
    for_each_part(parts, count, [&](std::size_t p, std::size_t first, std::size_t last) {
        std::size_t q = quads[p], a = added[p];
        for (std::size_t e = first; e < last; ++e) {
            const CcxFamily& f = families[family[e]];
            const int* local = &nodes[ccx_max_element_nodes * e];
            const int inside = static_cast<int>(frd_nodes + a);
            if (f.inside) cut->added_element[a++] = static_cast<int>(e);
            for (int k = 0; k < f.quads; ++k, ++q) {
                for (int c = 0; c < 4; ++c) cut->connectivity[4 * q + static_cast<std::size_t>(c)] = f.cut[k][c] == C ? inside : local[f.cut[k][c]];
                cut->source[q] = static_cast<int>(e);
            }
        }
    });
}

void interpolate_added_nodes(const std::vector<int>& nodes, const std::vector<unsigned char>& family, const CcxCut& cut,
                             std::size_t frd_nodes, double* values, int stride, int count)
{
    const std::size_t s = static_cast<std::size_t>(stride);
    // An added node reads only the element's own nodes, which come before
    // every added node: the parts touch disjoint values.
    for_parts(cut.added_element.size(), 1 << 14, [&](std::size_t first, std::size_t last) {
        for (std::size_t a = first; a < last; ++a) {
            const std::size_t e = static_cast<std::size_t>(cut.added_element[a]);
            const CcxFamily& f = families[family[e]];
            const int* local = &nodes[ccx_max_element_nodes * e];
            double* target = values + s * (frd_nodes + a);
            for (int k = 0; k < count; ++k) {
                double v = 0;
                for (int i = 0; i < f.nodes; ++i)
                    v += f.inside[i] * values[s * static_cast<std::size_t>(local[i]) + static_cast<std::size_t>(k)];
                target[k] = v;
            }
        }
    });
}
