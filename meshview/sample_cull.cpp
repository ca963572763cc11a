#include "meshview/sample_cull.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "model/cores.h"

namespace {

// Sub-pixel snapping of the rasteriser (1/256 pixel) and the difference between
// this double arithmetic and GL's float arithmetic stay far below this.
constexpr double margin = 1.0 / 32.0;
// A centre taken back to the plane keeps the triangles within this of it: GL
// snaps corners to a 256th of a pixel, which moves an edge by less than a
// 180th, and the float transform far less; the triangles of an element
// smaller than a pixel are few enough that this margin matters.
constexpr double centre_margin = 1.0 / 128.0;

// Pixel centres k + 0.5 of 0 <= k < size: the first at or above `at` - margin
// (size when none) and the last at or below `at` + margin (-1 when none).
// (Clamped before the conversion to int, whose truncation then rounds toward zero
// only on non-negative values; a frame asks this of every node, so no library calls.)
std::int16_t first_centre(double at, int size)
{
    const double v = std::clamp(at - margin - 0.5, 0.0, static_cast<double>(size));
    const int i = static_cast<int>(v);
    return static_cast<std::int16_t>(i < v ? i + 1 : i);
}
std::int16_t last_centre(double at, int size)
{
    const double v = std::clamp(at + margin - 0.5 + 1.0, 0.0, static_cast<double>(size));
    return static_cast<std::int16_t>(static_cast<int>(v) - 1);
}

struct node_reach {
    std::int16_t first_x, last_x, first_y, last_y;
};

constexpr double node_room = 0.999;  // share of w a node keeps from the near and far planes
// A box whose corners keep this larger room has every point inside keep
// node_room, rounding included.
constexpr double box_room = 0.998;

// One frame's projection of z = 0 model points into the viewport.
struct frame_projection {
    const double* m;
    int width, height;  // clamped to what 16-bit spans hold
    double hw, hh;
    frame_projection(const double* mvp, int w, int h)
        : m(mvp), width(std::clamp(w, 0, 32000)), height(std::clamp(h, 0, 32000)), hw(0.5 * width), hh(0.5 * height)
    {
    }
    // The window position of (px, py), false where GL might clip it. In front
    // of the eye and between the near and far planes with room to spare:
    // clipping at the window's sides only takes pixels away, so a triangle of
    // such corners colours at most the pixels projected here. The room is a
    // share of w, so the points that have it make a convex region of the plane.
    bool window(double px, double py, double share, double& x, double& y) const
    {
        const double cx = m[0] * px + m[4] * py + m[12];
        const double cy = m[1] * px + m[5] * py + m[13];
        const double cz = m[2] * px + m[6] * py + m[14];
        const double cw = m[3] * px + m[7] * py + m[15];
        const double room = share * cw;
        if (!(cw > 0 && cz >= -room && cz <= room)) return false;
        const double inv = 1.0 / cw;
        x = (cx * inv + 1.0) * hw, y = (cy * inv + 1.0) * hh;
        return true;
    }
    // A node's reach in pixel centres; the whole viewport where GL might clip it.
    node_reach reach(double px, double py) const
    {
        double x = 0, y = 0;
        if (!window(px, py, node_room, x, y))
            return {0, static_cast<std::int16_t>(width - 1), 0, static_cast<std::int16_t>(height - 1)};
        return {first_centre(x, width), last_centre(x, width), first_centre(y, height), last_centre(y, height)};
    }
};

}  // namespace

void project_nodes(const float* xy, int nodes, const double m[16], int width, int height, screen_nodes& out)
{
    const std::size_t n = nodes > 0 ? static_cast<std::size_t>(nodes) : 0;
    const frame_projection f(m, width, height);
    out.first_x.resize(n);
    out.last_x.resize(n);
    out.first_y.resize(n);
    out.last_y.resize(n);
    out.width = f.width, out.height = f.height;
    for (std::size_t i = 0; i < n; ++i) {
        const node_reach r = f.reach(xy[2 * i], xy[2 * i + 1]);
        out.first_x[i] = r.first_x, out.last_x[i] = r.last_x, out.first_y[i] = r.first_y, out.last_y[i] = r.last_y;
    }
}

void covering_triangles(const std::vector<unsigned>& triangles, const std::vector<colour_run>& runs,
                        const screen_nodes& nodes, std::vector<unsigned>& kept, std::vector<colour_run>& kept_runs)
{
    kept.clear();
    kept_runs.clear();
    const std::int16_t* fx = nodes.first_x.data();
    const std::int16_t* lx = nodes.last_x.data();
    const std::int16_t* fy = nodes.first_y.data();
    const std::int16_t* ly = nodes.last_y.data();
    for (const colour_run& r : runs) {
        const std::size_t before = kept.size();
        const unsigned* t = triangles.data() + 3 * static_cast<std::size_t>(r.first);
        const unsigned* end = t + 3 * static_cast<std::size_t>(r.count);
        for (; t != end; t += 3) {
            const unsigned a = t[0], b = t[1], c = t[2];
            if (std::min({fx[a], fx[b], fx[c]}) > std::max({lx[a], lx[b], lx[c]})) continue;
            if (std::min({fy[a], fy[b], fy[c]}) > std::max({ly[a], ly[b], ly[c]})) continue;
            kept.insert(kept.end(), {a, b, c});
        }
        const int count = static_cast<int>((kept.size() - before) / 3);
        if (count > 0) kept_runs.push_back(colour_run{static_cast<int>(before / 3), count, r.band});
    }
}

void build_triangle_buckets(const std::vector<unsigned>& triangles, const float* xy, triangle_buckets& out)
{
    const std::size_t count = triangles.size() / 3, pairs = (count + 1) / 2;
    out.triangles = 0;
    out.start.clear();
    out.pairs.clear();
    if (count == 0) return;
    // A million elements are millions of pairs: every pass below runs on
    // every core, over blocks of pairs whose sums are added in block order,
    // so the buckets are the same however many parts there are.
    constexpr std::size_t block = std::size_t{1} << 14;
    const std::size_t blocks = (pairs + block - 1) / block;
    const auto pairs_of = [&](std::size_t q) { return std::pair{q * block, std::min(pairs, (q + 1) * block)}; };
    // Each pair's box, and per block the sum of their areas, their box and
    // whether a coordinate is not finite (which leaves the buckets unable to serve).
    std::unique_ptr<float[]> boxes(new float[4 * pairs]);
    struct block_sum {
        double area = 0;
        float box[4] = {0, 0, 0, 0};
        bool spoilt = false;
    };
    std::vector<block_sum> sums(blocks);
    for_parts(blocks, 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t q = first; q < last; ++q) {
            block_sum& sum = sums[q];
            float spoilt = 0;
            const auto [k0, k1] = pairs_of(q);
            for (std::size_t k = k0; k < k1; ++k) {
                const unsigned* t = triangles.data() + 6 * k;
                const std::size_t n = std::min<std::size_t>(6, 3 * count - 6 * k);
                float x0 = xy[2 * t[0]], x1 = x0, y0 = xy[2 * t[0] + 1], y1 = y0;
                for (std::size_t j = 1; j < n; ++j) {
                    const float x = xy[2 * t[j]], y = xy[2 * t[j] + 1];
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
                spoilt += (x0 - x0) + (x1 - x1) + (y0 - y0) + (y1 - y1);
                float* b = &boxes[4 * k];
                b[0] = x0, b[1] = x1, b[2] = y0, b[3] = y1;
                sum.area += (double(x1) - x0) * (double(y1) - y0);
                if (k == k0) std::copy(b, b + 4, sum.box);
                sum.box[0] = std::min(sum.box[0], x0), sum.box[1] = std::max(sum.box[1], x1);
                sum.box[2] = std::min(sum.box[2], y0), sum.box[3] = std::max(sum.box[3], y1);
            }
            sum.spoilt = spoilt != 0 || spoilt != spoilt;
        }
    });
    double area = 0;
    std::copy(sums[0].box, sums[0].box + 4, out.box);
    for (const block_sum& sum : sums) {
        if (sum.spoilt) return;
        area += sum.area;
        out.box[0] = std::min(out.box[0], sum.box[0]), out.box[1] = std::max(out.box[1], sum.box[1]);
        out.box[2] = std::min(out.box[2], sum.box[2]), out.box[3] = std::max(out.box[3], sum.box[3]);
    }
    // Buckets about twice a pair's box in area: a pair overlaps few of them and a bucket holds few pairs.
    const double width = double(out.box[1]) - out.box[0], height = double(out.box[3]) - out.box[2];
    double side = std::sqrt(2.0 * area / double(pairs));
    if (!(side > 0)) side = std::max(width, height) / std::sqrt(double(pairs));
    if (!(side > 0)) side = 1.0;
    const double most = 4.0 * double(pairs) + 16.0;  // buckets at most
    if ((width / side + 1) * (height / side + 1) > most) side = std::sqrt(width * height / most) * 1.01 + side * 1e-9;
    out.x0 = out.box[0], out.y0 = out.box[2], out.side = side;
    out.columns = static_cast<int>(width / side) + 1, out.rows = static_cast<int>(height / side) + 1;
    const auto column = [&](float x) { return std::min(out.columns - 1, static_cast<int>((x - out.x0) / side)); };
    const auto row = [&](float y) { return std::min(out.rows - 1, static_cast<int>((y - out.y0) / side)); };
    // Counted, then placed: each pair in every bucket its box overlaps.
    const std::size_t buckets = static_cast<std::size_t>(out.columns) * static_cast<std::size_t>(out.rows);
    const std::size_t most_listed = 16 * pairs + 1024;  // pairs far larger than buckets: a full pass does better
    out.start.assign(buckets + 1, 0);
    std::atomic<bool> too_many{false};
    for_parts(blocks, 1, [&](std::size_t first, std::size_t last) {
        std::size_t listed = 0;
        for (std::size_t q = first; q < last; ++q) {
            const auto [k0, k1] = pairs_of(q);
            for (std::size_t k = k0; k < k1; ++k) {
                const float* b = &boxes[4 * k];
                const std::size_t c0 = column(b[0]), c1 = column(b[1]), r0 = row(b[2]), r1 = row(b[3]);
                listed += (c1 - c0 + 1) * (r1 - r0 + 1);
                if (listed > most_listed || too_many.load(std::memory_order_relaxed)) {
                    too_many = true;
                    return;
                }
                for (std::size_t r = r0; r <= r1; ++r)
                    for (std::size_t c = c0; c <= c1; ++c)
                        std::atomic_ref<unsigned>(out.start[r * out.columns + c + 1]).fetch_add(1, std::memory_order_relaxed);
            }
        }
    });
    if (too_many) {
        out.start.clear();
        return;
    }
    for (std::size_t b = 0; b < buckets; ++b) out.start[b + 1] += out.start[b];
    const std::size_t listed = out.start[buckets];
    if (listed > most_listed) {
        out.start.clear();
        return;
    }
    reserve_in_parts(out.pairs, listed);
    out.pairs.resize(listed);
    std::vector<unsigned> at(out.start.begin(), out.start.end() - 1);
    // A bound in 64ths of a side from a bucket's corner at `from`, rounded
    // outward with room for the rounding of this and of the frame's arithmetic.
    // (Both round by a few units in the last place of the grid's coordinates, in 64ths.)
    const double unit = 64.0 / side;
    const double room = 0.25 + 1e-12 * unit * (std::fabs(out.x0) + std::fabs(out.y0) + width + height + side);
    const auto lower = [&](float v, double from) {
        return static_cast<std::int8_t>(std::clamp(std::floor((double(v) - from) * unit - room), -128.0, 127.0));
    };
    const auto upper = [&](float v, double from) {
        return static_cast<std::int8_t>(std::clamp(std::ceil((double(v) - from) * unit + room), -128.0, 127.0));
    };
    for_parts(blocks, 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t q = first; q < last; ++q) {
            const auto [k0, k1] = pairs_of(q);
            for (std::size_t k = k0; k < k1; ++k) {
                const float* b = &boxes[4 * k];
                const std::size_t c0 = column(b[0]), c1 = column(b[1]), r0 = row(b[2]), r1 = row(b[3]);
                for (std::size_t r = r0; r <= r1; ++r) {
                    const double y = out.y0 + double(r) * side;
                    for (std::size_t c = c0; c <= c1; ++c) {
                        const double x = out.x0 + double(c) * side;
                        const unsigned slot =
                            std::atomic_ref<unsigned>(at[r * out.columns + c]).fetch_add(1, std::memory_order_relaxed);
                        out.pairs[slot] = {static_cast<unsigned>(k),
                                           {lower(b[0], x), upper(b[1], x), lower(b[2], y), upper(b[3], y)}};
                    }
                }
            }
        }
    });
    // Each bucket's pairs in pair order, whichever part placed them first.
    for_parts(buckets, 1 << 14, [&](std::size_t first, std::size_t last) {
        for (std::size_t b = first; b < last; ++b)
            std::sort(out.pairs.begin() + out.start[b], out.pairs.begin() + out.start[b + 1],
                      [](const triangle_buckets::entry& u, const triangle_buckets::entry& v) { return u.pair < v.pair; });
    });
    out.triangles = count;
}

namespace {

// True when (px, py) lies in the triangle abc or within `reach` of it (a
// little farther along its corners' bisectors, which errs on the side of keeping).
bool near_triangle(const float* a, const float* b, const float* c, double px, double py, double reach)
{
    if (px < std::min({a[0], b[0], c[0]}) - reach || px > std::max({a[0], b[0], c[0]}) + reach ||
        py < std::min({a[1], b[1], c[1]}) - reach || py > std::max({a[1], b[1], c[1]}) + reach)
        return false;
    const double area = (double(b[0]) - a[0]) * (double(c[1]) - a[1]) - (double(b[1]) - a[1]) * (double(c[0]) - a[0]);
    if (area == 0) return true;  // a sliver: its box, widened, decides
    const double sign = area > 0 ? 1.0 : -1.0;
    const float* corner[4] = {a, b, c, a};
    for (int e = 0; e < 3; ++e) {
        const double ex = double(corner[e + 1][0]) - corner[e][0], ey = double(corner[e + 1][1]) - corner[e][1];
        const double side = sign * (ex * (py - corner[e][1]) - ey * (px - corner[e][0]));
        if (side < 0 && side * side > reach * reach * (ex * ex + ey * ey)) return false;
    }
    return true;
}

}  // namespace

bool centre_triangles(const std::vector<unsigned>& triangles, const triangle_buckets& buckets, const float* xy,
                      const std::vector<colour_run>& runs, const double mvp[16], int width, int height,
                      std::vector<unsigned>& kept, std::vector<colour_run>& kept_runs)
{
    kept.clear();
    kept_runs.clear();
    if (buckets.triangles == 0 || buckets.triangles != triangles.size() / 3) return false;
    const frame_projection f(mvp, width, height);
    if (f.width <= 0 || f.height <= 0) return true;
    // The shape's box in the window: every corner in front with room (so all of it is), else no way back.
    double wx0 = 1e300, wx1 = -1e300, wy0 = 1e300, wy1 = -1e300;
    for (int corner = 0; corner < 4; ++corner) {
        double x = 0, y = 0;
        if (!f.window(buckets.box[corner & 1], buckets.box[2 + (corner >> 1)], box_room, x, y)) return false;
        wx0 = std::min(wx0, x), wx1 = std::max(wx1, x), wy0 = std::min(wy0, y), wy1 = std::max(wy1, y);
    }
    // The plane's map to normalised window coordinates, (px, py, 1) -> (X, Y, W), and its inverse.
    const double* m = mvp;
    const double h[9] = {m[0], m[4], m[12], m[1], m[5], m[13], m[3], m[7], m[15]};
    const double inv[9] = {h[4] * h[8] - h[5] * h[7], h[2] * h[7] - h[1] * h[8], h[1] * h[5] - h[2] * h[4],
                           h[5] * h[6] - h[3] * h[8], h[0] * h[8] - h[2] * h[6], h[2] * h[3] - h[0] * h[5],
                           h[3] * h[7] - h[4] * h[6], h[1] * h[6] - h[0] * h[7], h[0] * h[4] - h[1] * h[3]};
    const auto back = [&](double x, double y, double& px, double& py) {
        const double u = x / f.hw - 1.0, v = y / f.hh - 1.0;
        const double w = inv[6] * u + inv[7] * v + inv[8];
        if (!(w != 0)) return false;
        px = (inv[0] * u + inv[1] * v + inv[2]) / w, py = (inv[3] * u + inv[4] * v + inv[5]) / w;
        return std::isfinite(px) && std::isfinite(py);
    };
    const int i0 = first_centre(wx0, f.width), i1 = last_centre(wx1, f.width);
    const int j0 = first_centre(wy0, f.height), j1 = last_centre(wy1, f.height);
    if (i0 > i1 || j0 > j1) return true;
    // How far in the plane centre_margin reaches: the model lengths of a
    // pixel's steps in x and y, whose root sum of squares bounds the stretch
    // of any step, largest at a corner of the box's window (the plane's map
    // stretches most where it is nearest the horizon), with a quarter to spare.
    double stretch = 0;
    for (double x : {wx0, wx1})
        for (double y : {wy0, wy1}) {
            double ax, ay, bx, by, cx, cy;
            if (!back(x, y, ax, ay) || !back(x + 1, y, bx, by) || !back(x, y + 1, cx, cy)) return false;
            const double sx = std::hypot(bx - ax, by - ay), sy = std::hypot(cx - ax, cy - ay);
            stretch = std::max(stretch, std::sqrt(sx * sx + sy * sy));
        }
    const double reach = 1.25 * centre_margin * stretch;
    // The reach in 64ths of a side. A centre visits only buckets it is within
    // `reach` of, so while that is far below the clamp's two sides, a clamped
    // bound never turns one away; past that the boxes are not looked at.
    const double unit_reach = reach / buckets.side * 64.0;
    const bool by_boxes = unit_reach < 32.0;
    // Each part lists the triangles it keeps with their corners, read there
    // anyway: gathering them afterwards from the marks alone would read the
    // triangles again, one scattered miss after another on this thread.
    struct kept_triangle {
        unsigned t, a, b, c;
    };
    const std::size_t rows = static_cast<std::size_t>(j1 - j0 + 1), parts = part_count(rows, 24);
    thread_local std::vector<std::vector<kept_triangle>> lists;
    std::vector<std::vector<kept_triangle>>& found = lists;  // this thread's, for the helpers too
    if (found.size() < parts) found.resize(parts);
    for (std::size_t p = 0; p < parts; ++p) found[p].clear();
    std::atomic<bool> lost{false};  // a centre that could not be taken back
    const float* node = xy;
    for_each_part(parts, rows, [&](std::size_t part, std::size_t first, std::size_t last) {
        struct visit {
            std::size_t bucket;
            double px, py, ux, uy;  // the centre in the plane, and in 64ths of a side from the bucket's corner
        };
        struct candidate {
            std::size_t pair;
            double px, py;
        };
        std::vector<visit> visits;
        std::vector<candidate> candidates;
        std::vector<kept_triangle>& own = found[part];
        const double r = reach / buckets.side;
        for (int j = j0 + static_cast<int>(first); j < j0 + static_cast<int>(last); ++j) {
            visits.clear();
            candidates.clear();
            for (int i = i0; i <= i1; ++i) {
                double px, py;
                if (!back(i + 0.5, j + 0.5, px, py)) {
                    lost = true;
                    return;
                }
                const double gx = (px - buckets.x0) / buckets.side, gy = (py - buckets.y0) / buckets.side;
                if (gx + r < 0 || gy + r < 0 || gx - r >= buckets.columns || gy - r >= buckets.rows) continue;
                const int c0 = std::max(0, static_cast<int>(std::floor(gx - r)));
                const int c1 = std::min(buckets.columns - 1, static_cast<int>(std::floor(gx + r)));
                const int r0 = std::max(0, static_cast<int>(std::floor(gy - r)));
                const int r1 = std::min(buckets.rows - 1, static_cast<int>(std::floor(gy + r)));
                for (int br = r0; br <= r1; ++br)
                    for (int bc = c0; bc <= c1; ++bc) {
                        const std::size_t b = static_cast<std::size_t>(br) * buckets.columns + bc;
                        __builtin_prefetch(&buckets.start[b]);
                        visits.push_back({b, px, py, (gx - bc) * 64.0, (gy - br) * 64.0});
                    }
            }
            for (const visit& v : visits) __builtin_prefetch(&buckets.pairs[buckets.start[v.bucket]]);
            for (const visit& v : visits)
                for (unsigned q = buckets.start[v.bucket]; q < buckets.start[v.bucket + 1]; ++q) {
                    const triangle_buckets::entry& e = buckets.pairs[q];
                    if (by_boxes && (v.ux + unit_reach < e.box[0] || v.ux - unit_reach > e.box[1] ||
                                     v.uy + unit_reach < e.box[2] || v.uy - unit_reach > e.box[3]))
                        continue;
                    __builtin_prefetch(triangles.data() + 6 * static_cast<std::size_t>(e.pair));
                    candidates.push_back({e.pair, v.px, v.py});
                }
            for (const candidate& k : candidates) {
                const std::size_t end = std::min(6 * k.pair + 6, 3 * buckets.triangles);
                for (std::size_t c = 6 * k.pair; c < end; ++c) __builtin_prefetch(node + 2 * triangles[c]);
            }
            for (const candidate& k : candidates)
                for (std::size_t t = 2 * k.pair; t < std::min(2 * k.pair + 2, buckets.triangles); ++t) {
                    const unsigned* c = triangles.data() + 3 * t;
                    if (near_triangle(node + 2 * c[0], node + 2 * c[1], node + 2 * c[2], k.px, k.py, reach))
                        own.push_back({static_cast<unsigned>(t), c[0], c[1], c[2]});
                }
        }
    });
    if (lost) return false;
    // Marked, then placed by rank: a triangle's place among the kept is the
    // count of marks before it, so the kept come out in triangle order, each
    // once, without a sort; a run takes the slice between its ends' ranks.
    const std::size_t words = (buckets.triangles + 63) / 64;
    thread_local std::vector<std::uint64_t> marks;
    thread_local std::vector<unsigned> ranks, placed;
    marks.assign(words, 0);
    for (std::size_t p = 0; p < parts; ++p)
        for (const kept_triangle& k : found[p]) marks[k.t / 64] |= std::uint64_t(1) << (k.t % 64);
    ranks.resize(words + 1);
    ranks[0] = 0;
    for (std::size_t w = 0; w < words; ++w) ranks[w + 1] = ranks[w] + static_cast<unsigned>(std::popcount(marks[w]));
    const auto rank = [&](std::size_t t) {
        const std::size_t w = t / 64, bit = t % 64;
        return bit == 0 ? ranks[w] : ranks[w] + static_cast<unsigned>(std::popcount(marks[w] << (64 - bit)));
    };
    placed.resize(3 * static_cast<std::size_t>(ranks[words]));
    for (std::size_t p = 0; p < parts; ++p)
        for (const kept_triangle& k : found[p]) {
            unsigned* at = placed.data() + 3 * static_cast<std::size_t>(rank(k.t));
            at[0] = k.a, at[1] = k.b, at[2] = k.c;
        }
    for (const colour_run& run : runs) {
        const std::size_t lo = std::min(static_cast<std::size_t>(run.first), buckets.triangles);
        const std::size_t hi = std::min(lo + static_cast<std::size_t>(run.count), buckets.triangles);
        const std::size_t from = rank(lo), to = rank(hi);
        if (to == from) continue;
        kept_runs.push_back(colour_run{static_cast<int>(kept.size() / 3), static_cast<int>(to - from), run.band});
        kept.insert(kept.end(), placed.begin() + 3 * from, placed.begin() + 3 * to);
    }
    return true;
}

double pixel_length(const double m[16], int width, int height, double x0, double x1, double y0, double y1)
{
    if (!(x0 <= x1 && y0 <= y1) || width <= 0 || height <= 0) return 0.0;
    // Window x is (w/2)(X/W + 1), so dx_window/dx = (w/2)(m0 W - X m3) / W^2, and
    // likewise for y and the other entries. Each numerator is linear in x and y
    // and W is too, so over the box |numerator| <= its largest corner value and
    // W >= its smallest: a bound on every entry, hence on the largest stretch.
    double w_least = 1e300, bound[4] = {0, 0, 0, 0};
    for (double x : {x0, x1})
        for (double y : {y0, y1}) {
            const double X = m[0] * x + m[4] * y + m[12], Y = m[1] * x + m[5] * y + m[13];
            const double W = m[3] * x + m[7] * y + m[15];
            if (!(W > 0)) return 0.0;
            w_least = std::min(w_least, W);
            const double d[4] = {m[0] * W - X * m[3], m[4] * W - X * m[7], m[1] * W - Y * m[3], m[5] * W - Y * m[7]};
            for (int k = 0; k < 4; ++k) bound[k] = std::max(bound[k], std::fabs(d[k]));
        }
    const double hw = 0.5 * width, hh = 0.5 * height, w2 = w_least * w_least;
    const double a = hw * bound[0] / w2, b = hw * bound[1] / w2, c = hh * bound[2] / w2, d = hh * bound[3] / w2;
    // The largest stretch of the bounding matrix (its spectral norm) bounds
    // that of every derivative it bounds entry by entry.
    const double sum = a * a + b * b + c * c + d * d, det = a * d - b * c;
    const double stretch = std::sqrt(0.5 * (sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))));
    return stretch > 0 && std::isfinite(stretch) ? 1.0 / stretch : 0.0;
}

namespace {

template <int n>
void copy_corners(const unsigned* corner, std::size_t count, const float* from, float* to)
{
    constexpr std::size_t ahead = 32;  // the reads are scattered: ask for them well before they are made
    for (std::size_t i = 0; i < count; ++i) {
        if (i + ahead < count) __builtin_prefetch(from + n * static_cast<std::size_t>(corner[i + ahead]));
        const float* v = from + n * static_cast<std::size_t>(corner[i]);
        for (int k = 0; k < n; ++k) to[n * i + k] = v[k];
    }
}

}  // namespace

void corner_values(const std::vector<unsigned>& corners, const float* from, int components, std::vector<float>& out)
{
    const std::size_t n = static_cast<std::size_t>(std::max(components, 0));
    out.resize(corners.size() * n);
    // Parts side by side: the reads wait on memory, not on the core.
    for_parts(corners.size(), 8192, [&](std::size_t first, std::size_t last) {
        const unsigned* c = corners.data() + first;
        float* to = out.data() + n * first;
        if (components == 2)
            copy_corners<2>(c, last - first, from, to);
        else if (components == 3)
            copy_corners<3>(c, last - first, from, to);
        else
            for (std::size_t i = 0; i < last - first; ++i)
                for (std::size_t k = 0; k < n; ++k) to[n * i + k] = from[n * static_cast<std::size_t>(c[i]) + k];
    });
}
