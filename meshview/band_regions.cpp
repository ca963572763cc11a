#include "meshview/band_regions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// A triangle side on the boundary of some regions: the region of band k has
// it (from node u to v, the triangle's own direction) for lo < k <= hi.
struct boundary_side {
    unsigned u, v;
    int lo, hi;
};

double distance_to_chord(const double* p, const double* a, const double* b)
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double length = std::hypot(dx, dy);
    if (length == 0) return std::hypot(p[0] - a[0], p[1] - a[1]);
    return std::abs((p[0] - a[0]) * dy - (p[1] - a[1]) * dx) / length;
}

// Douglas-Peucker over the closed loop `pts` (x, y pairs): keeps the point
// farthest from the first, then within each half the points that stray more
// than the tolerance from the chord of what is kept around them.
void thin_loop(const std::vector<double>& pts, double tolerance, std::vector<float>& out)
{
    const std::size_t n = pts.size() / 2;
    if (n < 3) return;
    std::size_t far = 0;
    double best = -1;
    for (std::size_t i = 1; i < n; ++i) {
        const double d = std::hypot(pts[2 * i] - pts[0], pts[2 * i + 1] - pts[1]);
        if (d > best) best = d, far = i;
    }
    std::vector<unsigned char> keep(n + 1, 0);
    keep[0] = keep[far] = keep[n] = 1;
    auto at = [&](std::size_t i) { return pts.data() + 2 * (i % n); };
    std::vector<std::pair<std::size_t, std::size_t>> spans = {{0, far}, {far, n}};
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        std::size_t worst = a;
        double d_worst = tolerance;
        for (std::size_t i = a + 1; i < b; ++i) {
            const double d = distance_to_chord(at(i), at(a), at(b));
            if (d > d_worst) d_worst = d, worst = i;
        }
        if (worst == a) continue;
        keep[worst] = 1;
        spans.push_back({a, worst});
        spans.push_back({worst, b});
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) kept += keep[i];
    if (kept < 3) return;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) out.insert(out.end(), {static_cast<float>(pts[2 * i]), static_cast<float>(pts[2 * i + 1])});
}

}  // namespace

void merge_band_regions(const std::vector<unsigned>& triangles, const std::vector<unsigned char>& bands,
                        const std::vector<float>& xy, double tolerance, std::vector<band_region>& out)
{
    out.clear();
    const std::size_t nodes = xy.size() / 2, count = std::min(bands.size(), triangles.size() / 3);
    auto usable = [&](std::size_t t) {
        if (bands[t] > 8) return false;
        for (int k = 0; k < 3; ++k) {
            const unsigned m = triangles[3 * t + k];
            if (m >= nodes || !std::isfinite(xy[2 * m]) || !std::isfinite(xy[2 * m + 1])) return false;
        }
        return true;
    };
    // A side can be on a boundary only where the bands change or the mesh
    // ends. A node whose triangles all have one band and close around it
    // (each side leaving it comes back from the same neighbour: the sums of
    // the hashed neighbours leaving and arriving agree) has every side
    // matched by one of that band, so the sides between two such nodes are
    // never looked at: at a million elements that is nearly all of them.
    std::vector<unsigned char> used_triangle(count, 0), low(nodes, 255), high(nodes, 0);
    std::vector<std::uint64_t> turn(nodes, 0);
    auto hashed = [](std::uint64_t m) {
        m = (m ^ (m >> 30)) * 0xbf58476d1ce4e5b9ULL;
        m = (m ^ (m >> 27)) * 0x94d049bb133111ebULL;
        return m ^ (m >> 31);
    };
    bool present[9] = {};
    for (std::size_t t = 0; t < count; ++t) {
        if (!usable(t)) continue;
        used_triangle[t] = 1;
        const unsigned char b = bands[t];
        present[b] = true;
        for (int k = 0; k < 3; ++k) {
            const unsigned u = triangles[3 * t + k], v = triangles[3 * t + (k + 1) % 3];
            low[u] = std::min(low[u], b), high[u] = std::max(high[u], b);
            turn[u] += hashed(v), turn[v] -= hashed(u);
        }
    }
    auto settled = [&](unsigned m) { return low[m] == high[m] && turn[m] == 0; };
    auto looked_at = [&](unsigned u, unsigned v) { return !(settled(u) && settled(v)); };
    // Every side looked at, listed at the node it leaves.
    std::vector<unsigned> first(nodes + 1, 0);
    for (std::size_t t = 0; t < count; ++t) {
        if (!used_triangle[t]) continue;
        for (int k = 0; k < 3; ++k) {
            const unsigned u = triangles[3 * t + k], v = triangles[3 * t + (k + 1) % 3];
            if (looked_at(u, v)) ++first[u + 1];
        }
    }
    for (std::size_t m = 0; m < nodes; ++m) first[m + 1] += first[m];
    std::vector<unsigned> to(first[nodes]), place(first.begin(), first.end() - 1);
    std::vector<unsigned char> side_band(first[nodes]);
    for (std::size_t t = 0; t < count; ++t) {
        if (!used_triangle[t]) continue;
        for (int k = 0; k < 3; ++k) {
            const unsigned u = triangles[3 * t + k], v = triangles[3 * t + (k + 1) % 3];
            if (!looked_at(u, v)) continue;
            to[place[u]] = v;
            side_band[place[u]++] = bands[t];
        }
    }
    // A side is on the boundary of the regions its own band reaches and the
    // band across it (the triangle with the opposite side, if any) does not.
    std::vector<boundary_side> sides;
    for (std::size_t u = 0; u < nodes; ++u)
        for (unsigned i = first[u]; i < first[u + 1]; ++i) {
            const unsigned v = to[i];
            int across = -1;
            for (unsigned j = first[v]; j < first[v + 1]; ++j)
                if (to[j] == u) across = std::max(across, static_cast<int>(side_band[j]));
            if (across < side_band[i]) sides.push_back({static_cast<unsigned>(u), v, across, side_band[i]});
        }

    std::vector<unsigned> layer;   // the sides of one region, by their first node
    std::vector<unsigned char> done;
    std::vector<double> loop;
    for (int band = 0; band <= 8; ++band) {
        if (!present[band]) continue;
        layer.clear();
        for (unsigned s = 0; s < sides.size(); ++s)
            if (sides[s].lo < band && band <= sides[s].hi) layer.push_back(s);
        done.assign(layer.size(), 0);
        // The next unused side leaving node v.
        auto leaving = [&](unsigned v) -> std::size_t {
            auto it = std::lower_bound(layer.begin(), layer.end(), v,
                                       [&](unsigned s, unsigned node) { return sides[s].u < node; });
            for (std::size_t i = static_cast<std::size_t>(it - layer.begin()); i < layer.size() && sides[layer[i]].u == v; ++i)
                if (!done[i]) return i;
            return layer.size();
        };
        band_region region;
        region.band = band;
        for (std::size_t i = 0; i < layer.size(); ++i) {
            if (done[i]) continue;
            loop.clear();
            const unsigned start = sides[layer[i]].u;
            for (std::size_t at = i; at < layer.size();) {
                done[at] = 1;
                const boundary_side& s = sides[layer[at]];
                loop.insert(loop.end(), {xy[2 * s.u], xy[2 * s.u + 1]});
                if (s.v == start) break;
                at = leaving(s.v);
            }
            const std::size_t before = region.xy.size();
            thin_loop(loop, tolerance, region.xy);
            if (region.xy.size() > before) region.loop_ends.push_back(static_cast<unsigned>(region.xy.size() / 2));
        }
        if (!region.loop_ends.empty()) out.push_back(std::move(region));
    }
}
