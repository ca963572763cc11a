#include "meshview/sample_cull.h"

#include <algorithm>
#include <cmath>

namespace {

// Sub-pixel snapping of the rasteriser (1/256 pixel) and the difference between
// this double arithmetic and GL's float arithmetic stay far below this.
constexpr double margin = 1.0 / 32.0;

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

}  // namespace

void project_nodes(const float* xy, int nodes, const double m[16], int width, int height, screen_nodes& out)
{
    const std::size_t n = nodes > 0 ? static_cast<std::size_t>(nodes) : 0;
    // Spans are 16-bit: a larger viewport is clamped to a size they hold.
    width = std::clamp(width, 0, 32000), height = std::clamp(height, 0, 32000);
    out.first_x.resize(n);
    out.last_x.resize(n);
    out.first_y.resize(n);
    out.last_y.resize(n);
    out.width = width, out.height = height;
    const double hw = 0.5 * width, hh = 0.5 * height;
    for (std::size_t i = 0; i < n; ++i) {
        const double px = xy[2 * i], py = xy[2 * i + 1];
        const double cx = m[0] * px + m[4] * py + m[12];
        const double cy = m[1] * px + m[5] * py + m[13];
        const double cz = m[2] * px + m[6] * py + m[14];
        const double cw = m[3] * px + m[7] * py + m[15];
        // In front of the eye and between the near and far planes with room to
        // spare: clipping at the window's sides only takes pixels away, so a
        // triangle of such corners colours at most the pixels projected here.
        const double room = 0.999 * cw;
        if (cw > 0 && cz >= -room && cz <= room) {
            const double inv = 1.0 / cw;
            const double x = (cx * inv + 1.0) * hw, y = (cy * inv + 1.0) * hh;
            out.first_x[i] = first_centre(x, width), out.last_x[i] = last_centre(x, width);
            out.first_y[i] = first_centre(y, height), out.last_y[i] = last_centre(y, height);
        } else {
            out.first_x[i] = out.first_y[i] = 0;
            out.last_x[i] = static_cast<std::int16_t>(width - 1), out.last_y[i] = static_cast<std::int16_t>(height - 1);
        }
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
