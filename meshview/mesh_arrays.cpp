#include "meshview/mesh_arrays.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>
#include <thread>
#include <utility>

#include "analysis/analysis_state.h"
#include "meshview/view_state.h"
#include "model/cores.h"
#include "model/model_store.h"

unsigned band_generation = 0;

namespace {

int safe_band(int band) { return band >= 0 && band <= 8 ? band : 0; }

}  // namespace

int strain_component(int code)
{
    switch (code) {
    case code_strain_xx: return 0;
    case code_strain_yy: return 1;
    case code_strain_xy: return 2;
    case code_strain_1: return 3;
    case code_strain_2: return 4;
    default: return -1;
    }
}

int stress_component(int code)
{
    switch (code) {
    case code_stress_xx: return 0;
    case code_stress_yy: return 1;
    case code_stress_xy: return 2;
    case code_stress_1: return 3;
    case code_stress_2: return 4;
    default: return -1;
    }
}

namespace {

// Items 0 .. count - 1 ordered by their node key(i) < n, each node's in item
// order, on every core: node m's are sorted[first[m]] to sorted[first[m + 1] - 1],
// value(i) for each. Each part of the items counts its own per node (`at`,
// kept by the caller between calls), so no count is shared; no more parts
// than keep those counts within the size of the items.
template <class Key, class Value>
void sort_by_node(std::size_t count, std::size_t n, const Key& key, const Value& value,
                  std::vector<std::vector<unsigned>>& at, std::vector<unsigned>& first, std::vector<unsigned>& sorted)
{
    const std::size_t parts = std::max<std::size_t>(1, std::min(part_count(count, 200000), n > 0 ? count / n : 1));
    at.resize(parts);
    // at[p][m]: the items part p has at node m, then where the first of them goes.
    for_each_part(parts, count, [&](std::size_t p, std::size_t a, std::size_t b) {
        at[p].assign(n, 0);
        for (std::size_t i = a; i < b; ++i) ++at[p][key(i)];
    });
    first.resize(n + 1);
    unsigned total = 0;
    for (std::size_t m = 0; m < n; ++m) {
        first[m] = total;
        for (std::size_t p = 0; p < parts; ++p) {
            const unsigned c = at[p][m];
            at[p][m] = total;
            total += c;
        }
    }
    first[n] = total;
    reserve_in_parts(sorted, total);  // fresh memory on every core, not at the first write of one
    sorted.resize(total);
    for_each_part(parts, count, [&](std::size_t p, std::size_t a, std::size_t b) {
        for (std::size_t i = a; i < b; ++i) sorted[at[p][key(i)]++] = value(i);
    });
}

// Every edge of the drawn elements once, whichever of its elements names it
// and in which direction: the edges are gathered by their smaller node, and
// each node's edges sorted (a node of many elements stays n log n).
void collect_edges(const int* conn, const std::vector<int>& elements, int nodes, std::vector<unsigned>& edges)
{
    edges.clear();
    const std::size_t n = static_cast<std::size_t>(nodes);
    const std::size_t at_least = 50000;
    // Side i is side i % 4 of drawn element i / 4, from its corner i % 4 to the next.
    auto ends = [&](std::size_t i) {
        const int* c = conn + 4L * elements[i / 4];
        const unsigned a = c[i % 4], b = c[(i + 1) % 4];
        return std::pair<unsigned, unsigned>(a < b ? a : b, a < b ? b : a);
    };
    std::vector<std::vector<unsigned>> at;
    std::vector<unsigned> start, other;
    sort_by_node(
        4 * elements.size(), n, [&](std::size_t i) { return ends(i).first; },
        [&](std::size_t i) { return ends(i).second; }, at, start, other);
    std::vector<unsigned> place(n);
    // Each node's edges sorted and made unique where they lie; place[m] becomes their number.
    for_parts(n, at_least, [&](std::size_t first, std::size_t last) {
        for (std::size_t m = first; m < last; ++m) {
            unsigned* from = other.data() + start[m];
            unsigned* to = other.data() + start[m + 1];
            if (to - from > 1) std::sort(from, to);
            place[m] = static_cast<unsigned>(std::unique(from, to) - from);
        }
    });
    // Where each part of the nodes writes, then the writing.
    const std::size_t parts = part_count(n, at_least);
    std::vector<std::size_t> offset(parts + 1, 0);
    for (std::size_t p = 0; p < parts; ++p) {
        const auto [first, last] = part_bounds(p, parts, n);
        std::size_t sum = 0;
        for (std::size_t m = first; m < last; ++m) sum += place[m];
        offset[p + 1] = offset[p] + 2 * sum;
    }
    reserve_in_parts(edges, offset[parts]);
    edges.resize(offset[parts]);
    for_each_part(parts, n, [&](std::size_t p, std::size_t first, std::size_t last) {
        unsigned* out = edges.data() + offset[p];
        for (std::size_t m = first; m < last; ++m)
            for (unsigned k = 0; k < place[m]; ++k) {
                *out++ = static_cast<unsigned>(m);
                *out++ = other[start[m] + k];
            }
    });
}

}  // namespace

int corner_band(int code, int e, int j, int m)
{
    const long base = 20L * e + 5L * j;
    if (int k = strain_component(code); k >= 0) return safe_band(element_strain_bands[base + k]);
    if (int k = stress_component(code); k >= 0) return safe_band(element_stress_bands[base + k]);
    switch (code) {
    case code_disp_x: return safe_band(nodal_displacement_bands[2L * m]);
    case code_disp_y: return safe_band(nodal_displacement_bands[2L * m + 1]);
    case code_material: return element_material[e] == matl_choice ? 7 : 0;
    case code_element: return e == ele_choice ? 7 : 0;
    default: return 0;
    }
}

unsigned code_bands(int code)
{
    if (int k = strain_component(code); k >= 0) return 1u << k;
    if (int k = stress_component(code); k >= 0) return 1u << (5 + k);
    if (code == code_disp_x) return 1u << 10;
    if (code == code_disp_y) return 1u << 11;
    return 0;
}

bool element_corners_valid(const int* conn, int e, int nodes)
{
    for (int j = 0; j < 4; ++j) {
        const int m = conn[4L * e + j];
        if (m < 0 || m >= nodes) return false;
    }
    return true;
}

void build_mesh_indices(const int* conn, int elements, int nodes, mesh_indices& out)
{
    out.triangles.clear();
    out.edges.clear();
    out.elements.clear();
    out.first_bad_element = -1;
    if (elements > 0 && conn != nullptr) {
        // Parts of the elements, each counted, then written where its drawn elements go.
        const std::size_t count = static_cast<std::size_t>(elements);
        const std::size_t parts = part_count(count, 50000);
        std::vector<std::size_t> offset(parts + 1, 0);
        std::vector<int> first_bad(parts, -1);
        for_each_part(parts, count, [&](std::size_t p, std::size_t first, std::size_t last) {
            std::size_t kept = 0;
            for (std::size_t e = first; e < last; ++e) {
                if (element_corners_valid(conn, static_cast<int>(e), nodes))
                    ++kept;
                else if (first_bad[p] < 0)
                    first_bad[p] = static_cast<int>(e);
            }
            offset[p + 1] = kept;
        });
        for (std::size_t p = 0; p < parts; ++p) {
            offset[p + 1] += offset[p];
            if (out.first_bad_element < 0) out.first_bad_element = first_bad[p];
        }
        const std::size_t drawn = offset[parts];
        reserve_in_parts(out.triangles, 6 * drawn);  // fresh memory on every core
        reserve_in_parts(out.elements, drawn);
        out.triangles.resize(6 * drawn);
        out.elements.resize(drawn);
        for_each_part(parts, count, [&](std::size_t p, std::size_t first, std::size_t last) {
            std::size_t slot = offset[p];
            for (std::size_t e = first; e < last; ++e) {
                const int i = static_cast<int>(e);
                if (!element_corners_valid(conn, i, nodes)) continue;
                const unsigned c0 = conn[4 * e], c1 = conn[4 * e + 1], c2 = conn[4 * e + 2], c3 = conn[4 * e + 3];
                unsigned* t = out.triangles.data() + 6 * slot;
                t[0] = c0, t[1] = c3, t[2] = c1, t[3] = c2, t[4] = c1, t[5] = c3;
                out.elements[slot++] = i;
            }
        });
        collect_edges(conn, out.elements, nodes, out.edges);
    }
    out.built = true;
}

namespace {

// The early build: what it reads, what it makes, and its thread.
struct early_build {
    const int* connectivity = nullptr;
    int elements = 0, nodes = 0;
    mesh_indices made;
    std::jthread worker;
} early;

const int early_elements = 20000;  // below this the first frame builds them at once

}  // namespace

void wait_early_indices()
{
    if (early.worker.joinable()) early.worker.join();
}

void start_early_indices()
{
    wait_early_indices();
    early.made = mesh_indices();
    early.connectivity = connectivity, early.elements = element_count, early.nodes = node_count;
    if (connectivity == nullptr || element_count < early_elements || usable_cores() < 2) return;
    try {
        early.worker = std::jthread([] { build_mesh_indices(early.connectivity, early.elements, early.nodes, early.made); });
    } catch (const std::system_error&) {
        // No thread: the first frame builds them.
    }
}

bool take_early_indices(const int* conn, int elements, int nodes, mesh_indices& out)
{
    wait_early_indices();
    if (!early.made.built || early.connectivity != conn || early.elements != elements || early.nodes != nodes)
        return false;
    out = std::move(early.made);
    early.made = mesh_indices();
    return true;
}

namespace {

// A line being joined: from its first node, with the directions (as slopes
// across its first edge) that pass within the tolerance of every node it has
// taken in so far.
struct joined_line {
    unsigned from = 0;
    double dx = 1, dy = 0;  // its first edge's direction
    double lo = 0, hi = 0;
};

}  // namespace

void join_straight_edges(const std::vector<unsigned>& edges, const float* xy, int nodes, std::vector<unsigned>& lines,
                         join_work& work, double least_tolerance)
{
    lines.clear();
    const std::size_t count = edges.size() / 2, n = nodes > 0 ? static_cast<std::size_t>(nodes) : 0;
    auto x = [&](unsigned m) { return static_cast<double>(xy[2 * m]); };
    auto y = [&](unsigned m) { return static_cast<double>(xy[2 * m + 1]); };
    // How far a joined line may pass from the nodes it covers: a part in ten
    // million of the shape's size, far below a pixel at any zoom the view
    // offers, unless the caller's view allows more.
    // A million elements have millions of edges: the passes before the
    // walk along the chains run on every core, to the same result.
    struct box {
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        bool any = false;
    };
    std::vector<box> boxes(part_count(edges.size(), 1 << 16));
    for_each_part(boxes.size(), edges.size(), [&](std::size_t p, std::size_t a, std::size_t b) {
        box& k = boxes[p];
        for (std::size_t i = a; i < b; ++i) {
            const unsigned m = edges[i];
            if (!k.any) k.x0 = k.x1 = x(m), k.y0 = k.y1 = y(m), k.any = true;
            k.x0 = std::min(k.x0, x(m)), k.x1 = std::max(k.x1, x(m)), k.y0 = std::min(k.y0, y(m)), k.y1 = std::max(k.y1, y(m));
        }
    });
    box all;
    for (const box& k : boxes) {
        if (!k.any) continue;
        if (!all.any) all = k;
        all.x0 = std::min(all.x0, k.x0), all.x1 = std::max(all.x1, k.x1);
        all.y0 = std::min(all.y0, k.y0), all.y1 = std::max(all.y1, k.y1);
    }
    const double tolerance = std::max(1e-7 * std::max(all.x1 - all.x0, all.y1 - all.y0), least_tolerance);

    // The ends of the edges at each node: end 2k + i is node edges[2k + i] of edge k.
    std::vector<unsigned>&first = work.first, &ends = work.ends, &partner = work.partner;
    std::vector<unsigned char>& done = work.done;
    sort_by_node(
        edges.size(), n, [&](std::size_t end) { return edges[end]; },
        [](std::size_t end) { return static_cast<unsigned>(end); }, work.counts, first, ends);
    auto far_node = [&](unsigned end) { return edges[end ^ 1u]; };
    // Node c goes on from a through b: beyond b, and within the tolerance of
    // the line a-b (compared squared: |u x v| <= tolerance |u|).
    const double tolerance_squared = tolerance * tolerance;
    auto goes_on = [&](unsigned a, unsigned b, unsigned c) {
        const double ux = x(b) - x(a), uy = y(b) - y(a), vx = x(c) - x(b), vy = y(c) - y(b);
        const double cross = ux * vy - uy * vx;
        return ux * vx + uy * vy > 0 && cross * cross <= tolerance_squared * (ux * ux + uy * uy);
    };
    // The end each end continues into at its node, if any.
    const unsigned none = ~0u;
    // Each end lies at one node: the nodes' ends are paired side by side.
    reserve_in_parts(partner, edges.size());
    partner.assign(edges.size(), none);
    for_parts(n, 1 << 16, [&](std::size_t m0, std::size_t m1) {
        for (std::size_t m = m0; m < m1; ++m)
            for (unsigned i = first[m]; i < first[m + 1]; ++i) {
                const unsigned e = ends[i];
                if (partner[e] != none) continue;
                for (unsigned j = i + 1; j < first[m + 1]; ++j) {
                    const unsigned f = ends[j];
                    if (partner[f] == none && goes_on(far_node(e), static_cast<unsigned>(m), far_node(f))) {
                        partner[e] = f, partner[f] = e;
                        break;
                    }
                }
            }
    });

    // A line takes in a node only while some direction from its first node
    // passes within the tolerance of every node taken, that node's included:
    // slight bends at each node cannot add up to a curve drawn as one chord.
    auto begin_line = [&](joined_line& l, unsigned from, unsigned to) {
        l.from = from;
        const double dx = x(to) - x(from), dy = y(to) - y(from), length = std::sqrt(dx * dx + dy * dy);
        l.dx = length > 0 ? dx / length : 1.0, l.dy = length > 0 ? dy / length : 0.0;
        const double half = length > 0 ? tolerance / length : 0.0;
        l.lo = -half, l.hi = half;
    };
    // Directions are slopes across the first edge: slope s passes within
    // |c - s a| / sqrt(1 + s^2) of a node a along and c across, so keeping
    // |c - s a| within the tolerance is, if anything, stricter.
    auto takes = [&](joined_line& l, unsigned node) {
        const double wx = x(node) - x(l.from), wy = y(node) - y(l.from);
        const double along = l.dx * wx + l.dy * wy;
        if (!(along > 0)) return false;
        const double per_along = 1.0 / along;
        const double slope = (l.dx * wy - l.dy * wx) * per_along;
        if (!(slope >= l.lo && slope <= l.hi)) return false;  // a slope that is not a number is never taken
        const double half = tolerance * per_along;
        l.lo = std::max(l.lo, slope - half), l.hi = std::min(l.hi, slope + half);
        return true;
    };
    done.assign(count, 0);
    lines.reserve(edges.size());
    auto walk = [&](unsigned end) {  // from the free end `end` along the chain
        unsigned at = end;
        joined_line l;
        begin_line(l, edges[at], far_node(at));
        for (;;) {
            done[at / 2] = 1;
            const unsigned out = at ^ 1u, node = edges[out], next = partner[out];
            if (next == none || done[next / 2]) {
                lines.insert(lines.end(), {l.from, node});
                return;
            }
            if (!takes(l, far_node(next))) {
                lines.insert(lines.end(), {l.from, node});
                begin_line(l, node, far_node(next));
            }
            at = next;
        }
    };
    // Each chain once, from an edge with a free end; what is left (no free end) stays as it is.
    for (unsigned k = 0; k < count; ++k)
        if (!done[k]) {
            if (partner[2 * k] == none)
                walk(2 * k);
            else if (partner[2 * k + 1] == none)
                walk(2 * k + 1);
        }
    for (unsigned k = 0; k < count; ++k)
        if (!done[k]) lines.insert(lines.end(), {edges[2 * k], edges[2 * k + 1]});
}

bool code_colours_by_node(int code)
{
    return code != code_material && code != code_node && code != code_element;
}

std::vector<colour_run> colour_runs(const mesh_indices& indices, int code)
{
    std::vector<colour_run> runs;
    const int slots = static_cast<int>(indices.elements.size());
    for (int s = 0; s < slots; ++s) {
        const int band = corner_band(code, indices.elements[s], 0, 0);
        if (!runs.empty() && runs.back().band == band)
            ++runs.back().count;
        else
            runs.push_back(colour_run{s, 1, band});
    }
    return runs;
}

void nodal_bands(const mesh_indices& indices, int code, int nodes, std::vector<unsigned char>& bands)
{
    const std::size_t n = nodes > 0 ? static_cast<std::size_t>(nodes) : 0;
    bands.assign(n, 0);
    if (code == code_disp_x || code == code_disp_y) {
        for_parts(n, 1 << 16, [&](std::size_t first, std::size_t last) {
            for (std::size_t m = first; m < last; ++m)
                bands[m] = static_cast<unsigned char>(corner_band(code, 0, 0, static_cast<int>(m)));
        });
        return;
    }
    // Every corner on a node carries that node's band (qdset gives each
    // corner its node's), so one pass over the corners fills all nodes; parts
    // of it that meet at a node write the same band there.
    unsigned char* out = bands.data();
    for_parts(indices.elements.size(), 1 << 16, [&](std::size_t first, std::size_t last) {
        for (std::size_t s = first; s < last; ++s) {
            const int e = indices.elements[s];
            for (int j = 0; j < 4; ++j) {
                const int m = connectivity[4L * e + j];
                std::atomic_ref<unsigned char>(out[m]).store(static_cast<unsigned char>(corner_band(code, e, j, m)),
                                                             std::memory_order_relaxed);
            }
        }
    });
}

void nodal_colours(const mesh_indices& indices, int code, int nodes, float* rgb)
{
    std::vector<unsigned char> bands;
    nodal_bands(indices, code, nodes, bands);
    const std::size_t n = nodes > 0 ? static_cast<std::size_t>(nodes) : 0;
    for_parts(n, 1 << 16, [&](std::size_t first, std::size_t last) {
        for (std::size_t m = first; m < last; ++m) {
            const float* c = band_colors[bands[m]];
            rgb[3 * m] = c[0];
            rgb[3 * m + 1] = c[1];
            rgb[3 * m + 2] = c[2];
        }
    });
}
