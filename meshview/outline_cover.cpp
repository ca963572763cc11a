#include "meshview/outline_cover.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "meshview/outline_filter.h"
#include "model/cores.h"

namespace {

// True when the corners go round one way with no straight or reflex corner:
// the two fill triangles then are the element, and nothing of them lies
// outside its sides.
bool strictly_convex(const double (&x)[4], const double (&y)[4])
{
    int positive = 0, negative = 0;
    for (int j = 0; j < 4; ++j) {
        const int k = (j + 1) % 4, l = (j + 2) % 4;
        const double cross = (x[k] - x[j]) * (y[l] - y[k]) - (y[k] - y[j]) * (x[l] - x[k]);
        if (cross > 0) ++positive;
        if (cross < 0) ++negative;
    }
    return positive == 4 || negative == 4;
}

}  // namespace

void find_outline_cover(const mesh_indices& indices, const int* connectivity, const float* xy, int node_count,
                        double pixel, outline_cover& out)
{
    out.spans.clear();
    out.edges.clear();
    out.covered = 0;
    if (!(pixel > 0) || !std::isfinite(pixel) || node_count <= 0) return;
    const double widest = cover_span * pixel;
    const std::size_t slots = indices.elements.size();
    std::vector<unsigned char> covered(slots, 0);
    for_parts(slots, 50000, [&](std::size_t from, std::size_t to) {
        for (std::size_t s = from; s < to; ++s) {
            const int* c = connectivity + 4L * indices.elements[s];
            double x[4], y[4];
            for (int j = 0; j < 4; ++j) x[j] = xy[2L * c[j]], y[j] = xy[2L * c[j] + 1];
            if (!strictly_convex(x, y)) continue;
            const double dx = std::max(std::max(x[0], x[1]), std::max(x[2], x[3])) -
                              std::min(std::min(x[0], x[1]), std::min(x[2], x[3]));
            const double dy = std::max(std::max(y[0], y[1]), std::max(y[2], y[3])) -
                              std::min(std::min(y[0], y[1]), std::min(y[2], y[3]));
            // No wider than its bounding box is narrow; and a convex shape's
            // area is at most its width times its diameter, which the box's
            // diagonal bounds: most elements are decided without the width itself.
            const double area = 0.5 * std::fabs((x[2] - x[0]) * (y[3] - y[1]) - (x[3] - x[1]) * (y[2] - y[0]));
            if (std::min(dx, dy) <= widest ||
                (area * area <= widest * widest * (dx * dx + dy * dy) && screen_span(x, y) <= widest))
                covered[s] = 1;
        }
    });
    for (std::size_t s = 0; s < slots; ++s) {
        if (!covered[s]) continue;
        ++out.covered;
        const int first = 2 * static_cast<int>(s);
        if (!out.spans.empty() && out.spans.back().first + out.spans.back().count == first)
            out.spans.back().count += 2;
        else
            out.spans.push_back(colour_run{first, 2, 0});
    }
    if (out.covered == 0) return;

    // Per edge: whether an element goes along it from its lower node, whether
    // one goes back, and whether one is not covered. The two elements of an
    // inner edge go along it opposite ways; an edge of the border, or of an
    // element given twice or turned over, is not gone both ways and stays a
    // line. The edges come by their lower node, each node's in order of the
    // other node, so an element's side is found among its lower node's few.
    const std::vector<unsigned>& edges = indices.edges;
    const std::size_t count = edges.size() / 2, n = static_cast<std::size_t>(node_count);
    std::vector<unsigned> first(n + 1, 0);
    for (std::size_t k = 0; k < count; ++k) ++first[edges[2 * k] + 1];
    for (std::size_t m = 0; m < n; ++m) first[m + 1] += first[m];
    constexpr std::uint8_t along = 1, back = 2, open = 4;
    std::vector<std::uint8_t> state(count, 0);
    for (std::size_t s = 0; s < slots; ++s) {
        const int* c = connectivity + 4L * indices.elements[s];
        for (int j = 0; j < 4; ++j) {
            const unsigned a = static_cast<unsigned>(c[j]), b = static_cast<unsigned>(c[(j + 1) % 4]);
            const unsigned low = std::min(a, b), high = std::max(a, b);
            for (unsigned k = first[low]; k < first[low + 1]; ++k)
                if (edges[2 * k + 1] == high) {
                    state[k] |= (a == low ? along : back) | (covered[s] ? 0 : open);
                    break;
                }
        }
    }
    for (std::size_t k = 0; k < count; ++k)
        if (state[k] != (along | back)) out.edges.insert(out.edges.end(), {edges[2 * k], edges[2 * k + 1]});
}

const std::vector<unsigned>& drawn_edges(const mesh_indices& indices, const outline_cover& cover)
{
    return cover.covered == 0 ? indices.edges : cover.edges;
}

void cut_covered_runs(const std::vector<colour_run>& runs, const std::vector<colour_run>& spans,
                      std::vector<colour_run>& out)
{
    out.clear();
    auto add = [&](int first, int count, int band) {
        if (count > 0) out.push_back(colour_run{first, count, band});
    };
    // Both lists go up the triangles: one walk over the two.
    std::size_t k = 0;
    for (const colour_run& r : runs) {
        int at = r.first;
        const int end = r.first + r.count;
        while (k < spans.size() && spans[k].first + spans[k].count <= at) ++k;
        for (std::size_t i = k; i < spans.size() && spans[i].first < end; ++i) {
            const int lo = std::max(at, spans[i].first), hi = std::min(end, spans[i].first + spans[i].count);
            add(at, lo - at, r.band);
            add(lo, hi - lo, covered_band);
            at = hi;
        }
        add(at, end - at, r.band);
    }
}

std::size_t put_covered_last(std::vector<unsigned>& kept, std::vector<colour_run>& kept_runs,
                             std::vector<unsigned>& scratch)
{
    scratch.clear();
    std::vector<colour_run> runs;
    std::size_t covered = 0, plain = 0;  // triangles of each kind so far
    for (const colour_run& r : kept_runs) {
        const std::size_t from = 3 * static_cast<std::size_t>(r.first), length = 3 * static_cast<std::size_t>(r.count);
        if (r.band == covered_band) {
            scratch.insert(scratch.end(), kept.begin() + from, kept.begin() + from + length);
            covered += r.count;
            continue;
        }
        // Plain triangles move down over the covered ones before them; a run never moves up.
        std::copy(kept.begin() + from, kept.begin() + from + length, kept.begin() + 3 * plain);
        if (!runs.empty() && runs.back().band == r.band)
            runs.back().count += r.count;
        else
            runs.push_back(colour_run{static_cast<int>(plain), r.count, r.band});
        plain += r.count;
    }
    std::copy(scratch.begin(), scratch.end(), kept.begin() + 3 * plain);
    kept_runs = std::move(runs);
    return covered;
}
