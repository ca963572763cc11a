// Coordinates and results near the ends of the range of a double: every view
// parameter and band boundary stays a number, and the console says when the
// mesh cannot be drawn at its size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "model/model_store.h"
#include "tests/analysis/analysis_fixture.h"
#include "tests/support/support.h"

using namespace analysis_test;

namespace {

struct Extent {
    const char* what;
    double x_min, x_max, y_min, y_max;  // corners of the one element
    double result;                      // results run from -result to +result
    // The whole console output expected for the case, empty where no message is due.
    std::string console;
};

// Lays out a unit plate first and then overwrites its corners: make_plate interpolates with x1 -
// x0, which overflows to infinity for -1.7e308 to 1.7e308 and would give NaN at i = 0. The plate's
// node order stays in force (0 and 1 at the bottom, 2 and 3 above), since its connectivity is
// kept.
void make_square(const Extent& c)
{
    make_plate(1, 1, 0.0, 1.0, 0.0, 1.0, 1);
    const double xy[4][2] = {{c.x_min, c.y_min}, {c.x_max, c.y_min}, {c.x_min, c.y_max}, {c.x_max, c.y_max}};
    for (int n = 0; n < 4; ++n) {
        coords_after[2 * n] = coords_before[2 * n] = xy[n][0];
        coords_after[2 * n + 1] = coords_before[2 * n + 1] = xy[n][1];
        // Odd nodes get the positive end and even ones the negative, with Uy and strain mirrored.
        // Each quantity so takes both -result and +result, and the plain difference of the two,
        // 3.4e308 in the largest case, exceeds a double.
        const double sign = n % 2 ? 1.0 : -1.0;
        nodal_displacements[2 * n] = sign * c.result;
        nodal_displacements[2 * n + 1] = -sign * c.result;
        for (int p = 0; p < 5; ++p) {
            nodal_stress[5 * n + p] = sign * c.result;
            nodal_strain[5 * n + p] = -sign * c.result;
        }
    }
    force_nodes[0] = 3;
    nodal_forces[6] = c.result;
    nodal_forces[7] = -c.result;
}

// Walks one component's boundaries through a flat array: a stride of 1 suits ux_bound, a stride of
// 5 goes from row to row of the stress and strain tables. The high end must not be zero, because
// the last boundary is checked as a ratio.
void expect_bands_span(const char* what, const double* bound, std::size_t stride, double low, double high)
{
    SCOPED_TRACE(what);
    for (int k = 0; k <= band_count; ++k) EXPECT_TRUE(std::isfinite(bound[k * stride])) << "boundary " << k;
    EXPECT_EQ(bound[0], low);
    // The last boundary carries the rounding of repeated addition, so it is not compared exactly
    // like the first. Dividing by high makes the tolerance relative, which works for 1.0 and
    // 1.7e308 alike.
    EXPECT_NEAR(bound[band_count * stride] / high, 1.0, 1e-12);
    for (int k = 0; k < band_count; ++k) EXPECT_LT(bound[k * stride], bound[(k + 1) * stride]) << "boundary " << k;
}

TEST(ExtremeValues, ViewParametersAndBandsStayNumbers)
{
    const double big = 1.7e308, tiny = 1e-308;
    const std::string too_large = "The mesh coordinates reach 1.700000e+308, beyond the 1e+37 the display can draw: "
                                  "the mesh cannot be shown, the results can\n";
    const Extent cases[] = {
        {"largest doubles on both sides", -big, big, -big, big, big, too_large},
        {"largest doubles on one side", 1e308, big, 1e308, big, big, too_large},
        {"a wide and a flat side", -big, big, -1.0, 1.0, 1.0, too_large},
        {"within the display's range", -1e30, 1e30, -1e30, 1e30, 1e30, ""},
        {"tiny", 0.0, tiny, 0.0, 0.5 * tiny, 1.0,
         "The mesh spans only 1.000000e-308, below the 1e-30 the display can resolve: it shows as a point, the "
         "results can be read as for any mesh\n"},
    };
    for (const Extent& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScratchDir dir;
        make_square(c);
        const std::string console = testsupport::capture_stdout([] {
            EXPECT_EQ(run_qdparameter(), 1);
            EXPECT_EQ(run_qdset(), 1);
        });
        EXPECT_EQ(console, c.console);
        const double view[] = {axis_x_min, axis_x_max, axis_y_min, axis_y_max, axis_z_min, axis_z_max, tick_x_start,
                               tick_y_start, tick_x_range, tick_y_range, reference_length, ortho_right, ortho_left,
                               ortho_top, ortho_bottom, ortho_right0, ortho_left0, ortho_top0, ortho_bottom0, pos_x,
                               pos_y, pos_z, pos_x0, pos_y0, pos_z0, step_x, step_y, step_z, amplify_size,
                               frame_left, frame_right, frame_bottom, frame_top, frame_size};
        for (double v : view) EXPECT_TRUE(std::isfinite(v)) << v;
        // The box still holds the mesh, as far as a double can say so.
        EXPECT_LE(ortho_left, c.x_min);
        EXPECT_GE(ortho_right, c.x_max);
        EXPECT_LE(ortho_bottom, c.y_min);
        EXPECT_GE(ortho_top, c.y_max);
        EXPECT_TRUE(std::isfinite(force_arrow_vectors[0]) && std::isfinite(force_arrow_vectors[1]));
        expect_bands_span("Ux", ux_bound, 1, -c.result, c.result);
        expect_bands_span("stress xx", &stress_bound[0][0], 5, -c.result, c.result);
        expect_bands_span("strain II", &strain_bound[0][4], 5, -c.result, c.result);
        // The smallest value is in the lowest band, the largest in the highest.
        EXPECT_EQ(nodal_displacement_bands[0], 0);
        // Entry 2 is Ux of node 1, which holds +result. That value lies on the last boundary, yet
        // it must count into the highest band and not one past it.
        EXPECT_EQ(nodal_displacement_bands[2], band_count - 1);
        EXPECT_EQ(element_stress_bands[0], 0);
        EXPECT_EQ(element_stress_bands[5], band_count - 1);
        const std::string file = testsupport::read_file("qdview.dat");
        EXPECT_EQ(file.find("inf"), std::string::npos) << file;
        EXPECT_EQ(file.find("nan"), std::string::npos) << file;
    }
}

// Values that all lie beyond the start values of the search (1e20) still
// have their own extremes, at the nodes that hold them.
TEST(ExtremeValues, ExtremesBeyondTheSearchStartValues)
{
    testsupport::ScratchDir dir;
    make_plate(1, 1, 0.0, 1.0, 0.0, 1.0);
    const double stress[4] = {3e20, 2e20, 5e20, 4e20};
    // Stress lies wholly above 1e20 and strain, its negative, wholly below -1e20. A minimum that
    // starts at 1e20, or a maximum that starts at -1e20, would never be replaced by any of these
    // values.
    for (int n = 0; n < 4; ++n) {
        nodal_stress[5 * n] = stress[n];
        nodal_strain[5 * n] = -stress[n];
        // Neighbouring doubles near 1e25 are about 2e9 apart, so adding it to 0 or 1 gives the
        // same number and coord_x_min can be compared exactly.
        coords_after[2 * n] += 1e25;
    }
    run_qdparameter();
    EXPECT_EQ(stress_min[0], 2e20);
    EXPECT_EQ(stress_max[0], 5e20);
    EXPECT_EQ(strain_min[0], -5e20);
    EXPECT_EQ(strain_max[0], -2e20);
    EXPECT_EQ(coord_x_min, 1e25);
    const std::string file = testsupport::read_file("qdview.dat");
    EXPECT_NE(file.find("stress xx                1         2     2.000000e+20   5.000000e+20\n"), std::string::npos)
        << file;
    EXPECT_NE(file.find("strain xx                2         1    -5.000000e+20  -2.000000e+20\n"), std::string::npos)
        << file;
}

}  // namespace

namespace {

// A large model's extremes are found on every core: the same extremes at the
// same nodes (the lowest of equal ones), qdview.dat byte for byte, however
// many parts find them; a part that starts at a value that is not a number,
// or ends at one beyond every double, changes nothing.
TEST(ExtremeValues, LargeModelGivesTheSameExtremesOnAnyNumberOfParts)
{
    testsupport::ScratchDir dir;
    make_plate(450, 450, 0.0, 45.0, 0.0, 45.0);
    const int n = node_count;
    ASSERT_GT(n, 3 * 65536);
    for (int i = 0; i < n; ++i) {
        nodal_displacements[2 * i] = (i % 997) * 1e-3;        // the largest at many nodes, in every part
        nodal_displacements[2 * i + 1] = -((i * 7) % 1009) * 1e-3;
        for (int p = 0; p < 5; ++p) {
            nodal_stress[5 * i + p] = ((i * (p + 3)) % 1000) - 500.0;
            nodal_strain[5 * i + p] = (((i + p) % 501) - 250.0) * 1e-6;
        }
    }
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    nodal_strain[5 * (n / 3) + 0] = nan;   // where the second of three parts starts,
    nodal_strain[5 * (n / 3 + 10) + 0] = 1.0;  // before the largest value
    nodal_strain[5 * (n / 2) + 1] = nan;   // and the second of two
    nodal_strain[5 * (n / 2 + 10) + 1] = -1.0;
    nodal_stress[5 * (2 * n / 3) + 1] = inf;
    nodal_stress[5 * (n - 1) + 2] = -inf;  // the very last node
    nodal_strain[5 * 0 + 3] = nan;          // the very first node: every later value is passed by
    struct found {
        std::string view_file;
        std::vector<double> extremes;
    };
    const int saved = section_workers;
    auto find = [&](int parts) {
        section_workers = parts;
        EXPECT_EQ(run_qdparameter(), 1);
        found f{testsupport::read_file("qdview.dat"), {ux_min, ux_max, uy_min, uy_max, coord_x_min, coord_x_max}};
        for (int p = 0; p < 5; ++p)
            f.extremes.insert(f.extremes.end(), {stress_min[p], stress_max[p], strain_min[p], strain_max[p]});
        return f;
    };
    const found one = find(1);
    for (const int parts : {2, 3, 8}) {
        SCOPED_TRACE(parts);
        const found many = find(parts);
        EXPECT_EQ(many.view_file, one.view_file);
        ASSERT_EQ(many.extremes.size(), one.extremes.size());
        for (std::size_t k = 0; k < one.extremes.size(); ++k)  // bit for bit: NaN is NaN
            EXPECT_EQ(std::memcmp(&many.extremes[k], &one.extremes[k], sizeof(double)), 0) << "extreme " << k;
    }
    section_workers = saved;
    EXPECT_TRUE(std::isnan(strain_max[3]) && std::isnan(strain_min[3]));
    EXPECT_EQ(strain_max[0], 1.0);
    EXPECT_EQ(strain_min[1], -1.0);
    EXPECT_EQ(stress_max[1], inf);
    EXPECT_EQ(stress_min[2], -inf);
}

}  // namespace
