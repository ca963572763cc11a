/*
 * Turns surface cells into viewer quads and then gives the nodes added inside them their values.
 * The cut counts per part, sums the counts into starting places and fills, so parts write without
 * locks and the result keeps the order of the cells. Interpolation reads the added_element list
 * the cut made and needs the same cells and first_added.
 */
#include "import/quad_cut.h"

#include "model/cores.h"

const CutPattern& cut_pattern(CellKind kind)
{
    // Holds the five surface kinds only, in CellKind order; a line, vertex or solid must not be
    // passed.
    static const CutPattern* const table[] = {&triangle3_cut, &triangle6_cut, &quad4_cut, &quad8_cut, &quad9_cut};
    return *table[static_cast<int>(kind)];
}

void cut_cells(const CutCells& cells, std::size_t first_added, std::size_t part_size, QuadCut* cut)
{
    // In parts on every core: each part counts its quads and added nodes,
    // which places it, and then fills its places.
    const std::size_t count = cells.pattern_of.size(), parts = part_count(count, part_size);
    const std::size_t stride = static_cast<std::size_t>(cells.stride);
    std::vector<std::size_t> quads(parts + 1, 0), added(parts + 1, 0);  // where each part starts
    for_each_part(parts, count, [&](std::size_t p, std::size_t first, std::size_t last) {
        for (std::size_t e = first; e < last; ++e) {
            const CutPattern& f = *cells.patterns[cells.pattern_of[e]];
            // Each part counts into the slot after its own, leaving slot 0 at zero. The running
            // sum then turns counts into starts: parts of 3 and 5 quads go from 0, 3, 5 to 0, 3,
            // 8, and the last entry is the total.
            quads[p + 1] += static_cast<std::size_t>(f.quads);
            added[p + 1] += f.inside != nullptr;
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
            const CutPattern& f = *cells.patterns[cells.pattern_of[e]];
            const int* local = &cells.nodes[stride * e];
            // Taken before a advances, so it is this cell's own added node: with first_added 100,
            // the third cell that adds one gets 102. Patterns that add none do not refer to it.
            const int inside = static_cast<int>(first_added + a);
            if (f.inside) cut->added_element[a++] = static_cast<int>(e);
            for (int k = 0; k < f.quads; ++k, ++q) {
                for (int c = 0; c < 4; ++c)
                    cut->connectivity[4 * q + static_cast<std::size_t>(c)] =
                        f.cut[k][c] == cut_inside ? inside : local[f.cut[k][c]];
                cut->source[q] = static_cast<int>(e);
            }
        }
    });
}

void interpolate_added_nodes(const CutCells& cells, const QuadCut& cut, std::size_t first_added, double* values,
                             int value_stride, int count)
{
    const std::size_t s = static_cast<std::size_t>(value_stride), stride = static_cast<std::size_t>(cells.stride);
    // An added node reads only the cell's own nodes, which come before
    // every added node: the parts touch disjoint values.
    for_parts(cut.added_element.size(), 1 << 14, [&](std::size_t first, std::size_t last) {
        for (std::size_t a = first; a < last; ++a) {
            const std::size_t e = static_cast<std::size_t>(cut.added_element[a]);
            const CutPattern& f = *cells.patterns[cells.pattern_of[e]];
            const int* local = &cells.nodes[stride * e];
            // The caller's array must already have room for the added nodes after first_added. An
            // 8-node quad with 0 at its corners and 1 at its midsides gets 4 * 0.5 = 2 here, so an
            // added value may lie outside the range of the cell's nodes.
            double* target = values + s * (first_added + a);
            for (int k = 0; k < count; ++k) {
                double v = 0;
                for (int i = 0; i < f.nodes; ++i)
                    v += f.inside[i] * values[s * static_cast<std::size_t>(local[i]) + static_cast<std::size_t>(k)];
                target[k] = v;
            }
        }
    });
}
