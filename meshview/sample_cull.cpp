#include "meshview/sample_cull.h"

#include <algorithm>
#include <cmath>

namespace {

// Sub-pixel snapping of the rasteriser (1/256 pixel) and the difference between
// this double arithmetic and GL's float arithmetic stay far below this.
constexpr float margin = 1.0f / 32.0f;

// True when the centre k + 0.5 of some pixel 0 <= k < size lies in [low - margin, high + margin].
bool holds_centre(float low, float high, int size)
{
    const float first = std::max(std::ceil(low - margin - 0.5f), 0.0f);
    const float last = std::min(std::floor(high + margin - 0.5f), static_cast<float>(size - 1));
    return first <= last;
}

}  // namespace

void project_nodes(const float* xy, int nodes, const double m[16], int width, int height, screen_nodes& out)
{
    const std::size_t n = nodes > 0 ? static_cast<std::size_t>(nodes) : 0;
    out.x.resize(n);
    out.y.resize(n);
    out.plain.resize(n);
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
        const bool plain = cw > 0 && cz >= -room && cz <= room;
        out.plain[i] = plain ? 1 : 0;
        if (plain) {
            out.x[i] = static_cast<float>((cx / cw + 1.0) * hw);
            out.y[i] = static_cast<float>((cy / cw + 1.0) * hh);
        } else {
            out.x[i] = out.y[i] = 0.0f;
        }
    }
}

void covering_triangles(const std::vector<unsigned>& triangles, const std::vector<colour_run>& runs,
                        const screen_nodes& nodes, std::vector<unsigned>& kept, std::vector<colour_run>& kept_runs)
{
    kept.clear();
    kept_runs.clear();
    const float* x = nodes.x.data();
    const float* y = nodes.y.data();
    const unsigned char* plain = nodes.plain.data();
    for (const colour_run& r : runs) {
        const std::size_t before = kept.size();
        const unsigned* t = triangles.data() + 3 * static_cast<std::size_t>(r.first);
        const unsigned* end = t + 3 * static_cast<std::size_t>(r.count);
        for (; t != end; t += 3) {
            const unsigned a = t[0], b = t[1], c = t[2];
            if (plain[a] & plain[b] & plain[c]) {
                const float x0 = std::min({x[a], x[b], x[c]}), x1 = std::max({x[a], x[b], x[c]});
                const float y0 = std::min({y[a], y[b], y[c]}), y1 = std::max({y[a], y[b], y[c]});
                if (!holds_centre(x0, x1, nodes.width) || !holds_centre(y0, y1, nodes.height)) continue;
            }
            kept.insert(kept.end(), {a, b, c});
        }
        const int count = static_cast<int>((kept.size() - before) / 3);
        if (count > 0) kept_runs.push_back(colour_run{static_cast<int>(before / 3), count, r.band});
    }
}
