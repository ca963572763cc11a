// Colour bands of every component at every node and element corner, and the
// drawn vectors of the force arrows.
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include "analysis/analysis_state.h"
#include "model/cores.h"

namespace {

// Nine boundaries by successive addition of the band width from the minimum.
double fill_bounds(double min, double max, double* bound, std::size_t stride)
{
    // Extremes near the limit of a double: their difference would overflow,
    // the difference of their eighths does not, so the bands still reach
    // from the minimum to the maximum.
    const double span = max - min;
    const double width = std::isfinite(span) ? (span + 1.0e-20) * 0.125 : 0.125 * max - 0.125 * min;
    bound[0] = min;
    constexpr double top = std::numeric_limits<double>::max();
    for (int k = 1; k <= band_count; ++k)
        bound[k * stride] = std::fmax(-top, std::fmin(top, bound[(k - 1) * stride] + width));
    return width;
}

// The boundaries of one component, prepared for the band test.
struct band_test {
    double b[band_count + 1];
    double inverse_width = 0.0;
    bool ascending = false;  // strictly ascending and finite: the band can be estimated

    band_test(const double* bound, std::size_t stride)
    {
        for (int k = 0; k <= band_count; ++k) b[k] = bound[k * stride];
        ascending = std::isfinite(b[0]) && std::isfinite(b[band_count]);
        for (int k = 0; k < band_count; ++k) ascending = ascending && b[k] < b[k + 1];
        if (ascending) {
            inverse_width = band_count / (b[band_count] - b[0]);
            ascending = std::isfinite(inverse_width);
        }
    }

    // The band climbs while the value lies strictly above the next boundary
    // (1..7) and stops at the first one it does not pass.
    int band_by_steps(double v) const
    {
        int band = 0;
        while (band < band_count - 1 && v > b[band + 1]) ++band;
        return band;
    }

    // With ascending boundaries the climb ends at the one band whose lower
    // boundary the value passes and whose upper one it does not, so start
    // from an estimate and correct it by the same strict tests.
    int band(double v) const
    {
        if (!ascending) return band_by_steps(v);
        const double t = (v - b[0]) * inverse_width;
        int band = 0;
        if (t >= band_count - 1)
            band = band_count - 1;
        else if (t > 0.0)
            band = static_cast<int>(t);
        while (band < band_count - 1 && v > b[band + 1]) ++band;
        while (band > 0 && !(v > b[band])) --band;
        return band;
    }
};

}  // namespace

int qdset(boundary_set boundaries, const int* connectivity, const double* /*coords_after*/,
          const double* nodal_forces, double* force_arrow_vectors, const double* nodal_strain,
          band_index* element_strain_bands, const double* nodal_stress, band_index* element_stress_bands,
          const double* nodal_displacements, int* nodal_displacement_bands, band_selection bands)
{
    ux_band_width = fill_bounds(ux_min, ux_max, ux_bound, 1);
    uy_band_width = fill_bounds(uy_min, uy_max, uy_bound, 1);
    for (int p = 0; p < 5; ++p) {
        strain_band_width[p] = fill_bounds(strain_min[p], strain_max[p], &strain_bound[0][p], 5);
        stress_band_width[p] = fill_bounds(stress_min[p], stress_max[p], &stress_bound[0][p], 5);
    }

    const std::size_t n_nodes = node_count > 0 ? static_cast<std::size_t>(node_count) : 0;
    const std::size_t n_elements = element_count > 0 ? static_cast<std::size_t>(element_count) : 0;

    // A million elements give forty million band entries: the loops below
    // run on every core, each over its own range of nodes or elements.
    constexpr std::size_t part_size = 50000;
    const band_test ux_test(ux_bound, 1), uy_test(uy_bound, 1);
    const bool ux = (bands >> 10) & 1u, uy = (bands >> 11) & 1u;
    if (ux || uy)
        for_parts(n_nodes, part_size, [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                if (ux) nodal_displacement_bands[2 * i] = ux_test.band(nodal_displacements[2 * i]);
                if (uy) nodal_displacement_bands[2 * i + 1] = uy_test.band(nodal_displacements[2 * i + 1]);
            }
        });

    const band_test strain_test[5] = {{&strain_bound[0][0], 5}, {&strain_bound[0][1], 5}, {&strain_bound[0][2], 5},
                                         {&strain_bound[0][3], 5}, {&strain_bound[0][4], 5}};
    const band_test stress_test[5] = {{&stress_bound[0][0], 5}, {&stress_bound[0][1], 5}, {&stress_bound[0][2], 5},
                                         {&stress_bound[0][3], 5}, {&stress_bound[0][4], 5}};

    // Every corner at a node gets that node's band, so each node is banded
    // once and its bands are copied to its corners. Should the scratch table
    // not fit in memory, the corners are banded one by one instead.
    const unsigned strain_bands = bands & 0x1fu, stress_bands = (bands >> 5) & 0x1fu;
    const bool corners = strain_bands != 0 || stress_bands != 0;
    std::unique_ptr<unsigned char[]> node_bands(corners ? new (std::nothrow) unsigned char[10 * n_nodes + 1] : nullptr);
    // The passes, made once for every component (the viewer's load, with no
    // test per entry) and once for a selection.
    auto band_corners = [&](auto every_component) {
        constexpr bool every = decltype(every_component)::value;
        auto strain = [&](int p) { return every || ((strain_bands >> p) & 1u) != 0; };
        auto stress = [&](int p) { return every || ((stress_bands >> p) & 1u) != 0; };
        if (node_bands)
            for_parts(n_nodes, part_size, [&](std::size_t first, std::size_t last) {
                for (std::size_t i = first; i < last; ++i) {
                    unsigned char* out = &node_bands[10 * i];
                    for (int p = 0; p < 5; ++p) {
                        if (strain(p)) out[p] = static_cast<unsigned char>(strain_test[p].band(nodal_strain[5 * i + p]));
                        if (stress(p))
                            out[5 + p] = static_cast<unsigned char>(stress_test[p].band(nodal_stress[5 * i + p]));
                    }
                }
            });
        for_parts(n_elements, part_size, [&](std::size_t first_element, std::size_t last_element) {
            for (std::size_t e = first_element; e < last_element; ++e) {
                for (std::size_t j = 0; j < 4; ++j) {
                    const int node = connectivity[4 * e + j];
                    band_index* strain_out = &element_strain_bands[20 * e + 5 * j];
                    band_index* stress_out = &element_stress_bands[20 * e + 5 * j];
                    // A node number outside the mesh gets the lowest band rather than a read outside the arrays.
                    if (node < 0 || static_cast<std::size_t>(node) >= n_nodes) {
                        for (int p = 0; p < 5; ++p) {
                            if (strain(p)) strain_out[p] = 0;
                            if (stress(p)) stress_out[p] = 0;
                        }
                        continue;
                    }
                    const std::size_t n = static_cast<std::size_t>(node);
                    if (node_bands) {
                        const unsigned char* in = &node_bands[10 * n];
                        for (int p = 0; p < 5; ++p) {
                            if (strain(p)) strain_out[p] = in[p];
                            if (stress(p)) stress_out[p] = in[5 + p];
                        }
                    } else {
                        for (int p = 0; p < 5; ++p) {
                            if (strain(p)) strain_out[p] = static_cast<band_index>(strain_test[p].band(nodal_strain[5 * n + p]));
                            if (stress(p)) stress_out[p] = static_cast<band_index>(stress_test[p].band(nodal_stress[5 * n + p]));
                        }
                    }
                }
            }
        });
    };
    if ((bands & all_bands) == all_bands)
        band_corners(std::true_type{});
    else if (corners)
        band_corners(std::false_type{});

    // Every arrow is three reference lengths long along its force; the offset
    // turns a zero force into a zero arrow instead of a division by zero.
    const int forces = boundaries.force_count != nullptr ? *boundaries.force_count : 0;
    for (int i = 0; i < forces; ++i) {
        const int node = boundaries.force_nodes[i];
        double fx = 0.0, fy = 0.0;
        if (node >= 0 && static_cast<std::size_t>(node) < n_nodes) {
            fx = nodal_forces[2 * static_cast<std::size_t>(node)];
            fy = nodal_forces[2 * static_cast<std::size_t>(node) + 1];
        }
        const double r = std::sqrt(fx * fx + fy * fy + 1.0e-20);
        double ax = 3.0 * reference_length * fx / r;
        double ay = 3.0 * reference_length * fy / r;
        // Forces or a reference length so large that the products overflow:
        // take the direction first, so the arrow keeps its length.
        if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(r)) {
            const double h = std::hypot(std::hypot(fx, fy), 1.0e-10);
            ax = 3.0 * reference_length * (fx / h);
            ay = 3.0 * reference_length * (fy / h);
        }
        force_arrow_vectors[2 * i] = ax;
        force_arrow_vectors[2 * i + 1] = ay;
    }
    return 1;
}
