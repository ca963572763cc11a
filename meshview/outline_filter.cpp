#include "meshview/outline_filter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "meshview/view_state.h"
#include "model/model_store.h"

double screen_span(const double (&x)[4], const double (&y)[4])
{
    // The narrowest width of a convex polygon lies across one of its edges;
    // the hull's edges are among the six corner pairs, and across any other
    // pair the width is no smaller, so the least over the pairs is exact.
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            const double nx = y[i] - y[j], ny = x[j] - x[i];
            const double length = std::hypot(nx, ny);
            if (length == 0.0) continue;
            double lo = std::numeric_limits<double>::infinity(), hi = -lo;
            for (int k = 0; k < 4; ++k) {
                const double d = nx * x[k] + ny * y[k];
                lo = std::min(lo, d), hi = std::max(hi, d);
            }
            best = std::min(best, (hi - lo) / length);
        }
    return std::isinf(best) ? 0.0 : best;
}

void select_outlines(const mesh_indices& indices, const int* connectivity, const std::vector<float>& window_xy,
                     std::vector<unsigned char>& shown)
{
    const std::size_t slots = indices.elements.size();
    shown.assign(slots, 1);
    for (std::size_t s = 0; s < slots; ++s) {
        const long e = indices.elements[s];
        double x[4], y[4];
        bool placed = true;
        for (int j = 0; j < 4; ++j) {
            const long m = connectivity[4 * e + j];
            x[j] = window_xy[2 * m], y[j] = window_xy[2 * m + 1];
            placed = placed && !std::isnan(x[j]);
        }
        if (!placed) continue;
        // Most elements of a large model fail on their bounding box already,
        // which is never narrower than the element.
        const double x_lo = std::min(std::min(x[0], x[1]), std::min(x[2], x[3]));
        const double x_hi = std::max(std::max(x[0], x[1]), std::max(x[2], x[3]));
        const double y_lo = std::min(std::min(y[0], y[1]), std::min(y[2], y[3]));
        const double y_hi = std::max(std::max(y[0], y[1]), std::max(y[2], y[3]));
        if (x_hi - x_lo < outline_min_span || y_hi - y_lo < outline_min_span || screen_span(x, y) < outline_min_span)
            shown[s] = 0;
    }
}

void shown_outline_indices(const mesh_indices& indices, const int* connectivity, const std::vector<unsigned char>& shown,
                           std::vector<unsigned>& out)
{
    out.clear();
    for (std::size_t s = 0; s < shown.size(); ++s) {
        if (!shown[s]) continue;
        const int* c = connectivity + 4L * indices.elements[s];
        const unsigned c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3];
        out.insert(out.end(), {c3, c2, c2, c1, c1, c0, c0, c3});
    }
}

namespace {
std::vector<float> node_window_xy;      // per-frame scratch, kept to spare a large allocation a frame
std::vector<unsigned char> slot_shown;
}  // namespace

const std::vector<unsigned char>* frame_outline_mask(const mesh_indices& indices, const double* xy)
{
    const int mode = solid_flag == 1 ? outline_mode : outline_all;
    if (mode == outline_all || !frame_matrices.valid) return nullptr;
    if (mode == outline_none) {
        slot_shown.assign(indices.elements.size(), 0);
    } else {
        project_nodes(xy, node_count, frame_matrices, node_window_xy);
        select_outlines(indices, connectivity, node_window_xy, slot_shown);
    }
    return &slot_shown;
}

