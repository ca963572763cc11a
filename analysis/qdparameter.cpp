// Extremes of every result quantity and the size-dependent view settings
// derived from the extent of the mesh and of its displacements.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/view_file.h"
#include "model/cores.h"

namespace {

// Running extremes of one quantity with the nodes that hold them. Strict
// comparisons keep the lowest node on ties. The start values stand only for
// a model without nodes: the first node sets both ends, so a quantity whose
// values all lie beyond 1e20 (or all below -1e20) still gets its own extremes.
struct extreme {
    double max = -1.0e20;
    double min = 1.0e20;
    int max_node = 0;
    int min_node = 10000000;
    bool seen = false;

    void take(double v, int node)
    {
        if (!seen) {
            seen = true;
            max = min = v;
            max_node = min_node = node;
            return;
        }
        if (v > max) {
            max = v;
            max_node = node;
        }
        if (v < min) {
            min = v;
            min_node = node;
        }
    }

    // Extremes that go on from those of the nodes before (in another part):
    // nothing is taken yet, and each end takes only a value beyond it.
    static extreme going_on()
    {
        extreme e;
        e.seen = true;
        e.max = -std::numeric_limits<double>::infinity();
        e.min = std::numeric_limits<double>::infinity();
        e.max_node = e.min_node = -1;
        return e;
    }

    // The extremes of these nodes' values and then of the nodes of `later`
    // (made from going_on()), as take() over all of them in order gives them.
    void follow(const extreme& later)
    {
        if (later.max_node >= 0 && later.max > max) max = later.max, max_node = later.max_node;
        if (later.min_node >= 0 && later.min < min) min = later.min, min_node = later.min_node;
    }
};

// The extremes of `count` quantities over every node, on every core: take(q,
// i, e) hands node i's quantities to e[0] .. e[count - 1], part by part, and
// the parts' extremes follow one another in node order.
template <std::size_t count, class Take>
void node_extremes(int n, extreme (&out)[count], const Take& take)
{
    const std::size_t nodes = n > 0 ? static_cast<std::size_t>(n) : 0;
    std::vector<std::array<extreme, count>> parts(part_count(nodes, 1 << 16));
    for_each_part(parts.size(), nodes, [&](std::size_t p, std::size_t first, std::size_t last) {
        std::array<extreme, count>& e = parts[p];
        if (p > 0) e.fill(extreme::going_on());
        for (std::size_t i = first; i < last; ++i) take(i, e);
    });
    for (std::size_t q = 0; q < count; ++q) {
        out[q] = parts[0][q];
        for (std::size_t p = 1; p < parts.size(); ++p) out[q].follow(parts[p][q]);
    }
}

double larger_abs(double a, double b) { return std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b); }

// Coordinates near the limit of a double make the sums below overflow. Each
// step saturates at the largest double instead, so every view parameter
// stays a number; for ordinary meshes this changes nothing.
double capped(double v)
{
    constexpr double top = std::numeric_limits<double>::max();
    return v > top ? top : v < -top ? -top : v;
}

// Width of a range whose ends are finite but whose difference may not be.
double span_of(double low, double high)
{
    const double span = high - low;
    return std::isfinite(span) ? span : std::numeric_limits<double>::max();
}

// Vertices and transforms reach the display in single precision.
constexpr double drawable_limit = 1.0e37;
constexpr double smallest_drawn_size = 1.0e-30;

// One console line when the mesh cannot be drawn at its size; the panel,
// bands and read-outs work as for any mesh.
void say_if_undrawable(double x_min, double x_max, double y_min, double y_max)
{
    const double reach = std::fmax(larger_abs(x_min, x_max), larger_abs(y_min, y_max));
    const double size = std::fmax(span_of(x_min, x_max), span_of(y_min, y_max));
    if (reach > drawable_limit)
        std::printf("The mesh coordinates reach %.6e, beyond the %.0e the display can draw: the mesh cannot be "
                    "shown, the results can\n",
                    reach, drawable_limit);
    else if (size > 0.0 && size < smallest_drawn_size && reach < smallest_drawn_size)
        std::printf("The mesh spans only %.6e, below the %.0e the display can resolve: it shows as a point, the "
                    "results can be read as for any mesh\n",
                    size, smallest_drawn_size);
}

// The axes of a shape: past its extremes, and always across the origin.
struct axes_of_shape {
    double x_min, x_max, y_min, y_max;
    double x_range, y_range;  // whole units each covers
    double span() const { return x_range < y_range ? y_range : x_range; }
};

axes_of_shape axes_of(double x_min, double x_max, double y_min, double y_max)
{
    axes_of_shape a{capped(1.2 * x_min - 1.0), capped(1.2 * x_max + 1.0), capped(1.2 * y_min - 1.0),
                    capped(1.2 * y_max + 1.0), 0.0, 0.0};
    if (a.x_max < 0.0) a.x_max = -0.1 * a.x_min;
    if (a.y_max < 0.0) a.y_max = -0.1 * a.y_min;
    if (a.x_min > 0.0) a.x_min = -0.1 * a.x_max;
    if (a.y_min > 0.0) a.y_min = -0.1 * a.y_max;
    a.x_range = std::trunc(span_of(a.x_min, a.x_max));
    a.y_range = std::trunc(span_of(a.y_min, a.y_max));
    return a;
}

// The frame with its square orthographic box, the move steps and the start
// position (each with its reset value) of a shape spanning these extremes.
void frame_from(double x_min, double x_max, double y_min, double y_max, double span);

}  // namespace

int qdparameter(const double* coords_after, const double* nodal_strain, const double* nodal_stress,
                const double* nodal_displacements)
{
    const int n = node_count;

    extreme shape[4];
    node_extremes(n, shape, [&](std::size_t i, std::array<extreme, 4>& e) {
        const int node = static_cast<int>(i);
        e[0].take(coords_after[2 * i], node);
        e[1].take(coords_after[2 * i + 1], node);
        e[2].take(nodal_displacements[2 * i], node);
        e[3].take(nodal_displacements[2 * i + 1], node);
    });
    const extreme &x = shape[0], &y = shape[1], &ux = shape[2], &uy = shape[3];
    coord_x_max = x.max;
    coord_x_min = x.min;
    coord_y_max = y.max;
    coord_y_min = y.min;
    ux_max = ux.max;
    ux_min = ux.min;
    uy_max = uy.max;
    uy_min = uy.min;
    max_abs_displacement = larger_abs(larger_abs(ux_min, ux_max), larger_abs(uy_min, uy_max));

    extreme results[10];
    node_extremes(n, results, [&](std::size_t i, std::array<extreme, 10>& e) {
        const int node = static_cast<int>(i);
        for (std::size_t p = 0; p < 5; ++p) {
            e[p].take(nodal_strain[5 * i + p], node);
            e[5 + p].take(nodal_stress[5 * i + p], node);
        }
    });
    const extreme* strain = results;
    const extreme* stress = results + 5;
    extreme_node_table nodes;
    nodes[0][0] = ux.min_node;
    nodes[0][1] = ux.max_node;
    nodes[1][0] = uy.min_node;
    nodes[1][1] = uy.max_node;
    for (int p = 0; p < 5; ++p) {
        stress_max[p] = stress[p].max;
        stress_min[p] = stress[p].min;
        strain_max[p] = strain[p].max;
        strain_min[p] = strain[p].min;
        nodes[2 + p][0] = stress[p].min_node;
        nodes[2 + p][1] = stress[p].max_node;
        nodes[7 + p][0] = strain[p].min_node;
        nodes[7 + p][1] = strain[p].max_node;
    }

    const axes_of_shape axes = axes_of(coord_x_min, coord_x_max, coord_y_min, coord_y_max);
    axis_x_max = axes.x_max;
    axis_y_max = axes.y_max;
    axis_x_min = axes.x_min;
    axis_y_min = axes.y_min;
    tick_x_start = std::trunc(axis_x_min);
    tick_y_start = std::trunc(axis_y_min);
    tick_x_range = axes.x_range;
    tick_y_range = axes.y_range;
    const double span = axes.span();
    tick_spacing = 0.1;
    if (span > 1.0) tick_spacing = 1.0;
    if (span > 10.0) tick_spacing = 10.0;
    if (span > 100.0) tick_spacing = 100.0;
    if (span > 1000.0) tick_spacing = 1000.0;
    if (span > 10000.0) tick_spacing = 10000.0;
    reference_length = 0.05 * span;
    axis_z_max = reference_length;
    axis_z_min = -reference_length;
    ortho_near = 0.0;

    // The largest displacement, amplified, is half a reference length long.
    amplify_size = capped((0.5 * reference_length) / (max_abs_displacement + 1.0e-20));

    frame_from(coord_x_min, coord_x_max, coord_y_min, coord_y_max, span);
    if (node_count > 0) say_if_undrawable(coord_x_min, coord_x_max, coord_y_min, coord_y_max);

    mesh_width = mesh_height = 320;

    // An unwritable file costs the user the editable copy, not the settings.
    write_view_file(nodes);
    return 1;
}

void frame_shape(double x_min, double x_max, double y_min, double y_max)
{
    frame_from(x_min, x_max, y_min, y_max, axes_of(x_min, x_max, y_min, y_max).span());
}

namespace {

void frame_from(double x_min, double x_max, double y_min, double y_max, double span)
{
    const double dx = 0.1 * span_of(x_min, x_max);
    frame_right = capped(x_max + dx);
    frame_left = capped(x_min - dx);
    const double dy = 0.1 * span_of(y_min, y_max);
    frame_top = capped(y_max + dy);
    frame_bottom = capped(y_min - dy);
    const double width = span_of(frame_left, frame_right);
    const double height = span_of(frame_bottom, frame_top);
    frame_size = height > width ? height : width;

    // A square box anchored at the frame's lower left corner, one unit outside it.
    ortho_right = ortho_right0 = capped(frame_left + frame_size + 1.0);
    ortho_left = ortho_left0 = capped(frame_left - 1.0);
    ortho_top = ortho_top0 = capped(frame_bottom + frame_size + 1.0);
    ortho_bottom = ortho_bottom0 = capped(frame_bottom - 1.0);
    // A frame wider than the largest double has no square box: the box is
    // then the frame, one unit outside it, as far as a double reaches.
    if (!std::isfinite(frame_right - frame_left) || !std::isfinite(frame_top - frame_bottom)) {
        ortho_right = ortho_right0 = capped(frame_right + 1.0);
        ortho_top = ortho_top0 = capped(frame_top + 1.0);
    }

    step_x = 0.05 * width;
    step_y = 0.05 * height;
    step_z = 0.2 * (step_x + step_y);

    const double mid_x = 0.5 * (frame_left + frame_right), mid_y = 0.5 * (frame_bottom + frame_top);
    pos_x = pos_x0 = -(std::isfinite(mid_x) ? mid_x : 0.5 * frame_left + 0.5 * frame_right);
    pos_y = pos_y0 = -(std::isfinite(mid_y) ? mid_y : 0.5 * frame_bottom + 0.5 * frame_top);
    // 20 reference lengths away, the reference length being a twentieth of the axes' span.
    const double reference = 0.05 * span;
    pos_z = pos_z0 = capped(-20.0 * reference);
}

}  // namespace
