/*
 * Checks how qdset sorts nodal displacements and element corner results into colour bands 0 to 7,
 * and how it sizes the force arrows. A test builds a plate in the global store, writes results and
 * their extremes into globals, runs qdset and reads the band tables back. make_plate comes first
 * because it lays out the store that the later writes go into. The extremes are mostly set by
 * hand, which puts the nine boundaries at known values; one test takes them from qdparameter
 * instead. Some tests fill the tables with a value that is no band, to tell written entries from
 * skipped ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/analysis_state.h"
#include "tests/analysis/analysis_fixture.h"
#include "tests/support/support.h"

using namespace analysis_test;

namespace {

// Values against boundaries 0, 1, .., 8 and the band each must get.
struct band_case {
    double value;
    int band;
};
const band_case zero_to_eight[] = {
    {1.0, 0},        // on boundary 1: the band below
    {1.0000001, 1},  // just above it
    {3.0, 2},        // on an inner boundary
    {7.5, 7},
    {8.0, 7},        // the maximum
    {9.0, 7},        // above the maximum
    {-3.0, 0},       // below the minimum
    {0.0, 0},        // the minimum
    {4.5, 4},
};
// Nine cases; the plate below takes its width from this count, so a new row in the table gets its
// own node.
constexpr int case_count = sizeof zero_to_eight / sizeof zero_to_eight[0];

// Every component gets its own range, scaled per component, so that banding
// one component by another's boundaries would show.
double stress_scale(int p) { return 1.0 + p; }
// The factor 2 + p keeps strain ranges apart from each other, and the 1e-3 keeps them apart from
// the stress ranges.
double strain_scale(int p) { return 1.0e-3 * (2 + p); }

TEST(Bands, StrictTestsOnEveryNodeAndCornerOfEveryComponent)
{
    // Nine elements in one row give two rows of ten nodes, 20 in all.
    make_plate(case_count, 1, 0.0, 1.0, 0.0, 1.0);
    // A range of 0 to 8 over eight bands makes boundary k equal to k, which is what the case table
    // assumes. The other components use the same range times their own scale.
    ux_min = 0.0, ux_max = 8.0;
    uy_min = 0.0, uy_max = 80.0;
    for (int p = 0; p < 5; ++p) {
        stress_min[p] = 0.0, stress_max[p] = 8.0 * stress_scale(p);
        strain_min[p] = 0.0, strain_max[p] = 8.0 * strain_scale(p);
    }
    // Node i and node i + case_count + 1 (the row above) hold case i; the last node of each row holds case 0.
    std::vector<int> expected(node_count);
    for (int n = 0; n < node_count; ++n) {
        // The inner remainder is the column, the outer one wraps the tenth column to case 0. Node
        // 12 is in column 2 and holds 3.0, band 2; node 19 is in column 9 and holds case 0.
        const band_case& c = zero_to_eight[(n % (case_count + 1)) % case_count];
        expected[n] = c.band;
        nodal_displacements[2 * n] = c.value;
        // Value and range are both ten times those of Ux, so the expected band is the same.
        nodal_displacements[2 * n + 1] = 10.0 * c.value;
        for (int p = 0; p < 5; ++p) {
            nodal_stress[5 * n + p] = c.value * stress_scale(p);
            nodal_strain[5 * n + p] = c.value * strain_scale(p);
        }
    }
    EXPECT_EQ(run_qdset(), 1);

    for (int k = 0; k <= 8; ++k) {
        EXPECT_NEAR(ux_bound[k], k, 1e-12);
        EXPECT_NEAR(uy_bound[k], 10.0 * k, 1e-12);
        for (int p = 0; p < 5; ++p) {
            EXPECT_NEAR(stress_bound[k][p], k * stress_scale(p), 1e-12);
            // Strain boundaries are around a thousandth of the stress ones, hence the tighter
            // tolerance.
            EXPECT_NEAR(strain_bound[k][p], k * strain_scale(p), 1e-15);
        }
    }
    EXPECT_EQ(ux_band_width, 1.0);
    EXPECT_EQ(uy_band_width, 10.0);
    for (int n = 0; n < node_count; ++n) {
        EXPECT_EQ(nodal_displacement_bands[2 * n], expected[n]) << "Ux of node " << n;
        EXPECT_EQ(nodal_displacement_bands[2 * n + 1], expected[n]) << "Uy of node " << n;
    }
    for (int e = 0; e < element_count; ++e)
        for (int j = 0; j < 4; ++j)
            for (int p = 0; p < 5; ++p) {
                // Element tables hold 20 entries per element: four corners of five components.
                // Corner 2 of element 1 is node 12, so its component 3 is entry 20 + 10 + 3 = 33
                // and must be in band 2.
                const int node = connectivity[4 * e + j];
                EXPECT_EQ(element_stress_bands[20 * e + 5 * j + p], expected[node])
                    << "stress " << p << " at corner " << j << " of element " << e;
                EXPECT_EQ(element_strain_bands[20 * e + 5 * j + p], expected[node])
                    << "strain " << p << " at corner " << j << " of element " << e;
            }
}

// A caller drawing some components gets exactly their bands, as the full
// fill gives them, and the other tables are not written at all.
TEST(Bands, ASelectionFillsOnlyItsComponents)
{
    make_plate(6, 3, 0.0, 6.0, 0.0, 3.0);
    // The plate has 28 nodes, so corner 2 of element 7 now names node 31.
    connectivity[4 * 7 + 2] = node_count + 3;  // a corner outside the mesh gets band 0 in the chosen tables
    ux_min = uy_min = 0.0, ux_max = uy_max = 1.0;
    for (int p = 0; p < 5; ++p) stress_min[p] = strain_min[p] = 0.0, stress_max[p] = strain_max[p] = 1.0;
    for (int n = 0; n < node_count; ++n)
        for (int p = 0; p < 5; ++p) {
            // The remainder keeps values inside the range 0 to 1, and the offset by p gives the
            // components different patterns, so a mix-up of components shows.
            nodal_strain[5 * n + p] = std::fmod(0.13 * n + 0.31 * p, 1.0);
            nodal_stress[5 * n + p] = std::fmod(0.29 * n + 0.17 * p, 1.0);
            if (p < 2) nodal_displacements[2 * n + p] = std::fmod(0.07 * n + 0.5 * p, 1.0);
        }
    // Component c's entries in the tables: strain 0..4, stress 5..9, Ux 10, Uy 11.
    auto entries = [](int c) {
        std::vector<int> v;
        if (c >= 10)
            for (int n = 0; n < node_count; ++n) v.push_back(nodal_displacement_bands[2 * n + c - 10]);
        else {
            const band_index* table = c < 5 ? element_strain_bands : element_stress_bands;
            const int p = c < 5 ? c : c - 5;
            // k counts corners through all elements, so entry 4 * e + j of the result is corner j
            // of element e.
            for (int k = 0; k < 4 * element_count; ++k) v.push_back(table[5 * k + p]);
        }
        return v;
    };
    // run_qdset passes no selection, which fills every component; this is the reference for the
    // partial runs.
    run_qdset();
    std::vector<std::vector<int>> full;
    for (int c = 0; c < 12; ++c) full.push_back(entries(c));
    EXPECT_EQ(full[0][4 * 7 + 2], 0);
    // Guards the comparison: a table of zeros would match too easily.
    EXPECT_NE(full[0], std::vector<int>(full[0].size(), 0));

    // Bit c selects component c in the numbering of entries: one strain, one stress, Uy, then a
    // mix of strain 3, stress 0 and Ux, and finally nothing at all.
    for (band_selection chosen : {1u << 2, 1u << 9, 1u << 11, (1u << 3) | (1u << 5) | (1u << 10), 0u}) {
        // 9 is no band: what qdset leaves alone keeps it.
        std::fill_n(element_strain_bands, 20 * element_count, 9);
        std::fill_n(element_stress_bands, 20 * element_count, 9);
        std::fill_n(nodal_displacement_bands, 2 * node_count, 9);
        EXPECT_EQ(qdset(current_boundary_set(), connectivity, coords_after, nodal_forces, force_arrow_vectors,
                        nodal_strain, element_strain_bands, nodal_stress, element_stress_bands, nodal_displacements,
                        nodal_displacement_bands, chosen),
                  1);
        for (int c = 0; c < 12; ++c) {
            const std::vector<int> untouched(full[c].size(), 9);
            // A component whose bit is set must equal the full run; any other must still hold
            // nothing but 9.
            EXPECT_EQ(entries(c), (chosen >> c) & 1u ? full[c] : untouched) << "component " << c << " of " << chosen;
        }
    }
}

// Boundaries come from successive addition: from 0.1 by 0.1 the seventh is
// 0.7999999999999999, so 0.8 already lies above it.
TEST(Bands, BoundariesAreAddedUpOneByOne)
{
    make_plate(1, 1, 0.0, 1.0, 0.0, 1.0);
    // The band width is 0.8 / 8 = 0.1, which has no exact binary form, so the rounding error grows
    // with each addition.
    ux_min = 0.1, ux_max = 0.9;
    nodal_displacements[0] = 0.8;
    nodal_displacements[2] = 0.7;
    run_qdset();
    EXPECT_EQ(ux_bound[7], 0.7999999999999999);
    // The last boundary is the sum as well; it is not replaced by the maximum, 0.9.
    EXPECT_EQ(ux_bound[8], 0.8999999999999999);
    EXPECT_EQ(nodal_displacement_bands[0], 7);
    EXPECT_EQ(nodal_displacement_bands[2], 5);  // 0.7 equals boundary 6
}

// The band by the rule itself: climb while strictly above the next boundary.
int stepwise_band(double v, const double* bound)
{
    // Stopping at boundary 7 caps the band at 7, so values above the maximum stay in the top band.
    // Boundary 0 is never tested, so values below the minimum get band 0, as does NaN, whose
    // comparisons are false. With boundaries 0 to 8, 3.0 passes 1 and 2 but not 3: band 2.
    int band = 0;
    for (int k = 1; k <= 7 && v > bound[k]; ++k) band = k;
    return band;
}

// Uneven ranges, values on, just above and just below every boundary and a
// sweep across and beyond the range: every band as the rule gives it.
TEST(Bands, MatchTheStepwiseRuleOnAndAroundEveryBoundary)
{
    // At 1.0 doubles are about 2.2e-16 apart, more than an eighth of 1e-15, so the third range has
    // bands narrower than that spacing. The last range runs downward.
    const double ranges[][2] = {{-3.3, 7.1}, {0.1, 0.9}, {1.0, 1.0 + 1e-15}, {2e-9, 3e-9}, {-1e300, 1e300}, {5.0, -5.0}};
    for (const auto& range : ranges) {
        std::vector<double> values;
        // This small plate only serves to get the boundaries from qdset; the test values are then
        // built around them and banded on a second plate.
        make_plate(1, 1, 0.0, 1.0, 0.0, 1.0);
        ux_min = range[0], ux_max = range[1];
        run_qdset();
        for (int k = 0; k <= 8; ++k)
            for (double v : {ux_bound[k], std::nextafter(ux_bound[k], 1e308), std::nextafter(ux_bound[k], -1e308)})
                values.push_back(v);
        // Taking the lower end and the absolute width makes the sweep work for the reversed range
        // too: 5 to -5 is swept from -6 to 6.
        const double lo = std::fmin(range[0], range[1]), span = std::fabs(range[1] - range[0]);
        for (int i = -100; i <= 1100; ++i) values.push_back(lo + span * i / 1000.0);
        values.push_back(NAN);
        values.push_back(INFINITY);
        values.push_back(-INFINITY);

        const int count = static_cast<int>(values.size());
        // count - 1 elements in one row give count nodes along the bottom, numbered from 0, so
        // value i sits at node i.
        make_plate(count - 1, 1, 0.0, 1.0, 0.0, 1.0);
        // The same range as before, so that the boundaries are those the values were built around.
        ux_min = range[0], ux_max = range[1];
        for (int i = 0; i < count; ++i) nodal_displacements[2 * i] = values[i];
        run_qdset();
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(nodal_displacement_bands[2 * i], stepwise_band(values[i], ux_bound))
                << "value " << values[i] << " in " << range[0] << " .. " << range[1];
    }
}

TEST(Bands, EqualMinimumAndMaximumGiveBandZeroEverywhere)
{
    make_plate(1, 1, 0.0, 1.0, 0.0, 1.0);
    ux_min = ux_max = 5.0;
    uy_min = uy_max = 0.0;
    for (int n = 0; n < 4; ++n) nodal_displacements[2 * n] = 5.0;
    for (int p = 0; p < 5; ++p) stress_min[p] = stress_max[p] = -2.0e3;
    for (int n = 0; n < 4; ++n)
        for (int p = 0; p < 5; ++p) nodal_stress[5 * n + p] = -2.0e3;
    run_qdset();
    // The width is an eighth of 1e-20, not zero. Added to 5.0 it is lost in rounding, so all nine
    // boundaries equal 5.0, and a value of 5.0 is strictly above none of them.
    EXPECT_EQ(ux_band_width, 1.25e-21);
    for (int k = 0; k <= 8; ++k) EXPECT_EQ(ux_bound[k], 5.0);
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(nodal_displacement_bands[2 * n], 0);
        EXPECT_EQ(nodal_displacement_bands[2 * n + 1], 0);
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(element_stress_bands[i], 0) << i;
}

// Swapped extremes: descending boundaries, so a value is either above
// boundary 1 and passes every test, or stops at once.
TEST(Bands, DescendingBoundariesGiveOnlyTheEndBands)
{
    make_plate(3, 1, 0.0, 1.0, 0.0, 1.0);  // eight nodes
    ux_min = 8.0, ux_max = 0.0;
    // Boundary 1 is 7.0. 7.25 exceeds it and with it all the lower ones, ending in band 7; 7.0
    // itself fails the first test and stays in band 0.
    const band_case cases[] = {{7.5, 7}, {7.0, 0}, {3.0, 0}, {0.0, 0}, {100.0, 7}, {-5.0, 0}, {8.0, 7}, {7.25, 7}};
    for (int n = 0; n < 8; ++n) nodal_displacements[2 * n] = cases[n].value;
    run_qdset();
    EXPECT_EQ(ux_band_width, -1.0);
    for (int k = 0; k <= 8; ++k) EXPECT_EQ(ux_bound[k], 8.0 - k);
    for (int n = 0; n < 8; ++n) EXPECT_EQ(nodal_displacement_bands[2 * n], cases[n].band) << cases[n].value;
}

TEST(Bands, ExtremesFromTheModelSpanBandZeroToSeven)
{
    // qdparameter writes qdview.dat, so this test needs a scratch directory.
    testsupport::ScratchDir dir;
    make_plate(6, 4, 0.0, 6.0, 0.0, 4.0);
    for (int n = 0; n < node_count; ++n) {
        const double x = coords_after[2 * n], y = coords_after[2 * n + 1];
        nodal_displacements[2 * n] = 1e-3 * std::sin(x) * y;
        nodal_displacements[2 * n + 1] = -2e-3 * x * x;
        for (int p = 0; p < 5; ++p) {
            nodal_stress[5 * n + p] = 100.0 * std::cos(x + p) + y;
            nodal_strain[5 * n + p] = 1e-4 * (x - y * p);
        }
    }
    // qdparameter has to run first: it finds the extremes from which qdset derives its boundaries.
    run_qdparameter();
    run_qdset();
    // Both start outside 0 to 7, so they can only pass if real bands replace them.
    int low = 8, high = -1;
    for (int n = 0; n < node_count; ++n) {
        low = std::min(low, nodal_displacement_bands[2 * n]);
        high = std::max(high, nodal_displacement_bands[2 * n]);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 7);
    for (int p = 0; p < 5; ++p) {
        int lo = 8, hi = -1;
        // Steps of five go from corner to corner; adding p picks the component.
        for (int i = 0; i < 20 * element_count; i += 5) {
            lo = std::min<int>(lo, element_strain_bands[i + p]);
            hi = std::max<int>(hi, element_strain_bands[i + p]);
        }
        EXPECT_EQ(lo, 0) << p;
        EXPECT_EQ(hi, 7) << p;
    }
}

TEST(Bands, RepeatedAndOutOfRangeCornerNodes)
{
    make_plate(1, 1, 0.0, 1.0, 0.0, 1.0);
    for (int p = 0; p < 5; ++p) stress_min[p] = 0.0, stress_max[p] = 8.0;
    // With boundaries 0 to 8, 5.5 lies in band 5, which both corners naming node 1 must get.
    for (int p = 0; p < 5; ++p) nodal_stress[5 * 1 + p] = 5.5;
    connectivity[0] = 1;
    connectivity[1] = 1;
    connectivity[2] = 99999;  // never indexed: gets the lowest band
    connectivity[3] = -3;
    // 9 is no band, so the zeros expected at the two bad corners must have been written by qdset.
    for (int i = 0; i < 20; ++i) element_stress_bands[i] = 9;
    run_qdset();
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(element_stress_bands[p], 5);
        EXPECT_EQ(element_stress_bands[5 + p], 5);
        EXPECT_EQ(element_stress_bands[10 + p], 0);
        EXPECT_EQ(element_stress_bands[15 + p], 0);
    }
}

TEST(ForceArrows, ThreeReferenceLengthsAlongEveryForce)
{
    make_plate(2, 1, 0.0, 1.0, 0.0, 1.0, 5);
    // Arrows are three times this long, 1.5, whatever the size of the force. The force (3, -4) has
    // length 5, which gives 1.5 * (0.6, -0.8) = (0.9, -1.2). A zero force has no direction and
    // gives a zero arrow.
    reference_length = 0.5;
    const int nodes[5] = {1, 2, 3, 4, 777};
    const double forces[5][2] = {{0, 0}, {1, 0}, {1000, 0}, {3, -4}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
        force_nodes[i] = nodes[i];
        // The plate has six nodes. Node 777 has no place in nodal_forces, so nothing may be stored
        // for it, and its arrow must come out as zero.
        if (nodes[i] < node_count) {
            nodal_forces[2 * nodes[i]] = forces[i][0];
            nodal_forces[2 * nodes[i] + 1] = forces[i][1];
        }
    }
    run_qdset();
    const double expected[5][2] = {{0, 0}, {1.5, 0}, {1.5, 0}, {0.9, -1.2}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(force_arrow_vectors[2 * i], expected[i][0], 1e-12) << i;
        EXPECT_NEAR(force_arrow_vectors[2 * i + 1], expected[i][1], 1e-12) << i;
    }
    EXPECT_EQ(force_arrow_vectors[2], force_arrow_vectors[4]);  // 1 and 1000 give the same arrow
}

// Forces or reference lengths whose products overflow a double keep the
// arrow's length and direction instead of giving a zero or infinite arrow.
TEST(ForceArrows, HugeForcesKeepTheirLength)
{
    struct Case {
        double reference, fx, fy, ax, ay;
    };
    // Squaring 1e200 would overflow, and so would 3 * 1e307 * 12 = 3.6e308 if it were formed
    // before dividing by the force's length. The expected arrows stay finite: 3 * 1e307 = 3e307.
    const Case cases[] = {
        {0.5, 1e200, 0.0, 1.5, 0.0},
        {0.5, 3e300, -4e300, 0.9, -1.2},
        {1e307, 12.0, 0.0, 3e307, 0.0},
        {1e307, 0.0, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fx);
        make_plate(1, 1, 0.0, 1.0, 0.0, 1.0, 1);
        reference_length = c.reference;
        force_nodes[0] = 1;
        nodal_forces[2] = c.fx;
        nodal_forces[3] = c.fy;
        run_qdset();
        // The relative part suits arrows near 3e307, the absolute part those components that
        // should be zero.
        EXPECT_NEAR(force_arrow_vectors[0], c.ax, 1e-12 * std::fabs(c.ax) + 1e-12);
        EXPECT_NEAR(force_arrow_vectors[1], c.ay, 1e-12 * std::fabs(c.ay) + 1e-12);
    }
}

TEST(ForceArrows, NoForcesTouchesNothing)
{
    // With no forces, the list of force nodes holds just its end mark, -1.
    make_plate(1, 1, 0.0, 1.0, 0.0, 1.0, 0);
    EXPECT_EQ(run_qdset(), 1);
}

}  // namespace

namespace {

// Large enough to be banded in parts on several cores: the parts must give
// exactly the bands of one loop.
TEST(Bands, ManyCoresGiveTheBandsOfOne)
{
    make_plate(400, 300, 0.0, 4.0, 0.0, 3.0);
    for (int n = 0; n < node_count; ++n) {
        // The sine is at most 1 and the factor at most 11, so values stay within the range -11 to
        // 11 set below. The other components scale value and range alike.
        const double v = std::sin(0.37 * n) * (1.0 + n % 11);
        nodal_displacements[2 * n] = v;
        nodal_displacements[2 * n + 1] = -v;
        for (int p = 0; p < 5; ++p) {
            nodal_stress[5 * n + p] = v * (p + 1);
            nodal_strain[5 * n + p] = v * 1e-3 * (p + 2);
        }
    }
    ux_min = uy_min = -11.0, ux_max = uy_max = 11.0;
    for (int p = 0; p < 5; ++p) {
        stress_min[p] = -11.0 * (p + 1), stress_max[p] = 11.0 * (p + 1);
        strain_min[p] = -11e-3 * (p + 2), strain_max[p] = 11e-3 * (p + 2);
    }
    // Copies all three tables into one vector, because the next run overwrites them in place.
    auto bands = [] {
        std::vector<int> all(nodal_displacement_bands, nodal_displacement_bands + 2 * node_count);
        all.insert(all.end(), element_stress_bands, element_stress_bands + 20 * element_count);
        all.insert(all.end(), element_strain_bands, element_strain_bands + 20 * element_count);
        return all;
    };
    section_workers = 1;
    ASSERT_EQ(run_qdset(), 1);
    const std::vector<int> one = bands();
    // Clearing to -1 exposes entries that the run with four workers would skip; otherwise the
    // bands of the first run would still be there and match.
    std::fill(nodal_displacement_bands, nodal_displacement_bands + 2 * node_count, -1);
    std::fill(element_stress_bands, element_stress_bands + 20 * element_count, -1);
    std::fill(element_strain_bands, element_strain_bands + 20 * element_count, -1);
    section_workers = 4;
    ASSERT_EQ(run_qdset(), 1);
    // section_workers is global, so later tests must not inherit the 4.
    section_workers = 0;
    EXPECT_EQ(bands(), one);
    // Shows that the data reaches both end bands, so the match above is not one of constant
    // tables.
    EXPECT_EQ(*std::min_element(one.begin(), one.end()), 0);
    EXPECT_EQ(*std::max_element(one.begin(), one.end()), 7);
}

}  // namespace
