/*
 * Gathers line ends and point positions for the axes, the prescribed nodes and the loaded nodes
 * into batches appended to a vector the caller owns. Each batch is opened with its colour and
 * size, then filled with x, y, z triples. The view flags decide which sets a frame gets and on
 * which coordinates. On the deformed mesh the arrows use the shared tails, which must have been
 * filled from those same coordinates beforehand.
 */
#include "meshview/markers.h"

#include "analysis/analysis_state.h"
#include "meshview/view_state.h"

namespace {

int count_of(const int* count) { return count != nullptr ? *count : 0; }

// The reference points into `out`, and opening another batch may reallocate that vector, so a
// batch must be filled before the next is opened.
marker_batch& batch(std::vector<marker_batch>& out, bool points, const float rgb[3], float size)
{
    marker_batch& b = out.emplace_back();
    b.points = points;
    for (int k = 0; k < 3; ++k) b.rgb[k] = rgb[k];
    b.size = size;
    return b;
}

// Marker positions go to GL in single precision.
void point_at(marker_batch& b, double x, double y, double z = 0.0)
{
    b.xyz.insert(b.xyz.end(), {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
}

// Ticks along an axis: its length over the spacing, truncated. A zero spacing
// (possible only in a hand-made state) gives none, and a mesh far larger than
// the widest spacing is capped: a million ticks would only merge into the axis
// line while costing the list gigabytes (and the int conversion would overflow).
int tick_count(double range, double spacing)
{
    constexpr int max_ticks = 10000;
    // Negated comparisons, so that a range or spacing that is not a number also gives no ticks.
    if (!(spacing > 0.0) || !(range > 0.0)) return 0;
    const double n = range / spacing;
    return n >= max_ticks ? max_ticks : static_cast<int>(n);
}

}  // namespace

void axes_markers(std::vector<marker_batch>& out)
{
    const float L = static_cast<float>(reference_length);
    marker_batch& x = batch(out, false, white_color, 0);
    point_at(x, axis_x_max, 0), point_at(x, axis_x_min, 0);
    marker_batch& y = batch(out, false, grey_color, 0);
    point_at(y, 0, axis_y_max), point_at(y, 0, axis_y_min);
    marker_batch& z = batch(out, false, black_color, 0);
    point_at(z, 0, 0, axis_z_max), point_at(z, 0, 0, axis_z_min);

    marker_batch& ticks = batch(out, true, black_color, 4.0f);
    const int n_x = tick_count(tick_x_range, tick_spacing);
    const int n_y = tick_count(tick_y_range, tick_spacing);
    // The first tick lies on the start itself: range 10 and spacing 2.5 give n_x = 4, at offsets
    // 0, 2.5, 5 and 7.5, so none falls on 10.
    for (int i = 0; i < n_x; ++i) point_at(ticks, static_cast<float>(tick_x_start + i * tick_spacing), 0);
    for (int i = 0; i < n_y; ++i) point_at(ticks, 0, static_cast<float>(tick_y_start + i * tick_spacing));

    // Letters begin one and a half reference lengths past the axis end: with reference_length 2
    // and axis_x_max 10, a = 13 and b = 15. This one is two diagonals in the x-z plane.
    float a = static_cast<float>(axis_x_max + 1.5 * reference_length), b = a + L;
    marker_batch& letter_x = batch(out, false, white_color, 0);
    point_at(letter_x, b, 0, 0), point_at(letter_x, a, 0, L);
    point_at(letter_x, a, 0, 0), point_at(letter_x, b, 0, L);

    a = static_cast<float>(axis_y_max + 1.5 * reference_length);
    const float h = 0.5f * L;
    marker_batch& letter_y = batch(out, false, grey_color, 0);
    point_at(letter_y, 0, a), point_at(letter_y, 0, a + h);
    point_at(letter_y, 0, a + h), point_at(letter_y, h, a + L);
    point_at(letter_y, 0, a + h), point_at(letter_y, -h, a + L);

    a = static_cast<float>(axis_z_max + 1.5 * reference_length), b = a + L;
    marker_batch& letter_z = batch(out, false, black_color, 0);
    point_at(letter_z, 0, 0, a), point_at(letter_z, L, 0, a);
    point_at(letter_z, L, 0, a), point_at(letter_z, 0, 0, b);
    point_at(letter_z, 0, 0, b), point_at(letter_z, L, 0, b);
}

void prescribed_markers(boundary_set b, const double* xy, std::vector<marker_batch>& out)
{
    const float L = static_cast<float>(reference_length);
    const int nx = b.prescribed_counts ? b.prescribed_counts[0] : 0;
    const int ny = b.prescribed_counts ? b.prescribed_counts[1] : 0;
    marker_batch& along_x = batch(out, false, white_color, 4.0f);
    for (int k = 0; k < nx; ++k) {
        // The two directions are interleaved, x at even places and y at odd: k = 1 reads place 2
        // here and place 3 in the y loop. Either list may be the longer.
        const long m = b.prescribed_nodes[2 * k];
        point_at(along_x, xy[2 * m], xy[2 * m + 1]);
        point_at(along_x, xy[2 * m] - L, xy[2 * m + 1]);
    }
    marker_batch& along_y = batch(out, false, grey_color, 4.0f);
    for (int k = 0; k < ny; ++k) {
        const long m = b.prescribed_nodes[2 * k + 1];
        point_at(along_y, xy[2 * m], xy[2 * m + 1]);
        point_at(along_y, xy[2 * m], xy[2 * m + 1] - L);
    }
    // A node prescribed in both directions gets two coinciding points.
    marker_batch& nodes = batch(out, true, blue_color, 8.0f);
    for (int k = 0; k < nx; ++k) {
        const long m = b.prescribed_nodes[2 * k];
        point_at(nodes, xy[2 * m], xy[2 * m + 1]);
    }
    for (int k = 0; k < ny; ++k) {
        const long m = b.prescribed_nodes[2 * k + 1];
        point_at(nodes, xy[2 * m], xy[2 * m + 1]);
    }
}

// Positions are looked up by node number but tails by load number k, so `tails` needs two values
// per load, in the order of force_nodes.
void force_markers(boundary_set b, const double* xy, const double* tails, std::vector<marker_batch>& out)
{
    const int f = count_of(b.force_count);
    marker_batch& arrows = batch(out, false, white_color, 4.0f);
    for (int k = 0; k < f; ++k) {
        const long m = b.force_nodes[k];
        point_at(arrows, xy[2 * m], xy[2 * m + 1]);
        point_at(arrows, tails[2 * k], tails[2 * k + 1]);
    }
    marker_batch& nodes = batch(out, true, red_color, 8.0f);
    for (int k = 0; k < f; ++k) point_at(nodes, xy[2L * b.force_nodes[k]], xy[2L * b.force_nodes[k] + 1]);
}

void frame_markers(std::vector<marker_batch>& out)
{
    if (axes_flag == 1) axes_markers(out);
    const boundary_set b = current_boundary_set();
    const bool before = before_flag == 1 && input_flag == 1 && coords_before != nullptr;
    if (applied_disp_flag == 1) {
        if (before) prescribed_markers(b, coords_before, out);
        if (after_flag == 1 && coords_after != nullptr) prescribed_markers(b, coords_after, out);
    }
    if (applied_force_flag == 1) {
        // Tails are computed here rather than taken from force_arrow_tails, which
        // build_display_lists() leaves holding those of the deformed mesh when post_flag is 1.
        if (before && force_arrow_vectors != nullptr) {
            // The undeformed arrows start where their list was made from: each node less its vector.
            const int f = count_of(b.force_count);
            // A negative count is clamped, since converting it to size_t would ask for a huge
            // vector.
            std::vector<double> tails(2 * static_cast<std::size_t>(f > 0 ? f : 0));
            for (int k = 0; k < f; ++k) {
                const long m = b.force_nodes[k];
                // A node at (5, 2) with vector (3, 0) gets its tail at (2, 2).
                tails[2 * k] = coords_before[2 * m] - force_arrow_vectors[2 * k];
                tails[2 * k + 1] = coords_before[2 * m + 1] - force_arrow_vectors[2 * k + 1];
            }
            force_markers(b, coords_before, tails.data(), out);
        }
        if (after_flag == 1 && coords_after != nullptr && force_arrow_tails != nullptr)
            force_markers(b, coords_after, force_arrow_tails, out);
    }
}

// Each call overwrites the shared tails, so they belong to the coordinates passed last. With no
// loads the arrays are not touched.
void set_force_tails(const double* xy)
{
    const int f = count_of(force_count);
    for (int k = 0; k < f; ++k) {
        const long m = force_nodes[k];
        force_arrow_tails[2 * k] = xy[2 * m] - force_arrow_vectors[2 * k];
        force_arrow_tails[2 * k + 1] = xy[2 * m + 1] - force_arrow_vectors[2 * k + 1];
    }
}
