// Contour line extraction: crossings on a curved field, levels through
// corners and along edges, and when the kept lines are extracted again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_state.h"
#include "meshview/contours.h"
#include "meshview/view_state.h"
#include "model/model_store.h"

namespace {

// An n x n grid of unit elements, corners counter-clockwise from the lower left,
// with node values f(x, y).
struct Grid {
    int n;
    std::vector<int> conn;
    std::vector<double> xy, values;

    Grid(int cells, const std::function<double(double, double)>& f) : n(cells)
    {
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                xy.push_back(i);
                xy.push_back(j);
                values.push_back(f(i, j));
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int a = j * (n + 1) + i;
                conn.insert(conn.end(), {a, a + 1, a + n + 2, a + n + 1});
            }
    }
    int elements() const { return n * n; }
    int nodes() const { return (n + 1) * (n + 1); }

    contour_set extract(std::vector<double> levels) const
    {
        contour_set out;
        extract_contours(conn.data(), elements(), nodes(), values.data(), 1, levels.data(),
                         static_cast<int>(levels.size()), out);
        return out;
    }
    std::vector<double> positions(const contour_set& set) const
    {
        std::vector<double> p;
        contour_positions(set, xy.data(), p);
        return p;
    }
    // The edges of the drawn triangles (0, 3, 1) and (2, 1, 3), as sorted node pairs.
    std::set<std::pair<int, int>> triangle_edges() const
    {
        std::set<std::pair<int, int>> edges;
        for (int e = 0; e < elements(); ++e) {
            const int* c = &conn[4 * e];
            for (auto [a, b] : {std::pair{c[0], c[3]}, {c[3], c[1]}, {c[1], c[0]}, {c[2], c[1]}, {c[3], c[2]}})
                edges.insert(std::minmax(a, b));
        }
        return edges;
    }
};

using Point = std::pair<double, double>;

// The lines as a graph of points: how often each point starts and ends a
// segment. One line through the mesh has every inner point once as an end
// and once as a start; its two ends lie on the mesh border.
struct LineGraph {
    std::map<Point, int> starts, ends;
    std::set<std::pair<Point, Point>> segments;  // undirected
    int zero_length = 0, repeated = 0;

    explicit LineGraph(const std::vector<double>& p)
    {
        for (std::size_t s = 0; s + 3 < p.size(); s += 4) {
            const Point a{p[s], p[s + 1]}, b{p[s + 2], p[s + 3]};
            if (a == b) ++zero_length;
            if (!segments.insert(std::minmax(a, b)).second) ++repeated;
            ++starts[a];
            ++ends[b];
        }
    }
    // Points where the line does not run on head to tail.
    std::vector<Point> breaks(const std::function<bool(Point)>& on_border) const
    {
        std::set<Point> all;
        for (const auto& [q, k] : starts) all.insert(q);
        for (const auto& [q, k] : ends) all.insert(q);
        std::vector<Point> out;
        for (const Point& q : all) {
            const int s = starts.count(q) ? starts.at(q) : 0, e = ends.count(q) ? ends.at(q) : 0;
            const bool ok = (s == 1 && e == 1) || (on_border(q) && s + e == 1);
            if (!ok) out.push_back(q);
        }
        return out;
    }
};

std::string show(const std::vector<Point>& pts)
{
    std::string s;
    for (const Point& q : pts) {
        s += '(';
        s += std::to_string(q.first);
        s += ',';
        s += std::to_string(q.second);
        s += ") ";
    }
    return s;
}

TEST(Contours, CurvedFieldEndsAtTheExactCrossingsOfEveryStraddledEdge)
{
    const Grid g(6, [](double x, double y) { return x * x + y * y; });
    const double level = 10.5;  // passes no node
    const contour_set set = g.extract({level});
    const std::vector<double> p = g.positions(set);
    const std::set<std::pair<int, int>> edges = g.triangle_edges();

    // Every straddled triangle edge, with the crossing of the linear interpolation along it.
    std::set<Point> expected;
    for (auto [a, b] : edges) {
        if ((g.values[a] > level) == (g.values[b] > level)) continue;
        if (g.values[a] > level) std::swap(a, b);  // from the end at or below the level
        const double va = g.values[a], vb = g.values[b];
        const double t = (level - va) / (vb - va);
        expected.insert({g.xy[2 * a] + t * (g.xy[2 * b] - g.xy[2 * a]), g.xy[2 * a + 1] + t * (g.xy[2 * b + 1] - g.xy[2 * a + 1])});
    }
    ASSERT_FALSE(expected.empty());
    std::set<Point> found;
    for (std::size_t i = 0; i < set.points.size(); ++i) {
        const contour_point& c = set.points[i];
        ASSERT_TRUE(edges.count(std::minmax(c.from, c.to))) << "point " << i << " not on a triangle edge";
        EXPECT_GT(c.t, 0.0);
        EXPECT_LT(c.t, 1.0);
        EXPECT_LE(g.values[c.from], level);
        EXPECT_GT(g.values[c.to], level);
        EXPECT_NEAR(g.values[c.from] + c.t * (g.values[c.to] - g.values[c.from]), level, 1e-12);
        const Point q{p[2 * i], p[2 * i + 1]};
        const double x = q.first, y = q.second;
        // The true circle lies outside the interpolated one, never more than the chord sag away.
        EXPECT_LE(x * x + y * y, level + 1e-9);
        found.insert(q);
    }
    // Both triangles of an edge give the same numbers, bit for bit.
    EXPECT_EQ(found, expected);

    const LineGraph lines(p);
    EXPECT_EQ(lines.zero_length, 0);
    EXPECT_EQ(lines.repeated, 0);
    const auto border = [](Point q) { return q.first == 0.0 || q.second == 0.0; };
    EXPECT_TRUE(lines.breaks(border).empty()) << show(lines.breaks(border));
    // One arc from the y axis to the x axis: two loose ends.
    int loose = 0;
    for (const auto& [q, k] : lines.starts) loose += lines.ends.count(q) ? 0 : 1;
    for (const auto& [q, k] : lines.ends) loose += lines.starts.count(q) ? 0 : 1;
    EXPECT_EQ(loose, 2);
}

// Levels that meet nodes: through corners, along element edges, along
// diagonals, touching only. Each case: the field, the level, the segments
// expected (counted, and each one a whole mesh edge where said).
TEST(Contours, LevelsThroughCornersAndAlongEdgesGiveOneUnbrokenLine)
{
    struct level_case {
        const char* what;
        std::function<double(double, double)> f;
        double level;
        int segments;  // -1: not counted
        bool along_edges;
    };
    const std::vector<level_case> cases = {
        {"circle through nodes (3,4), (4,3), (5,0), (0,5)", [](double x, double y) { return x * x + y * y; }, 25.0,
         -1, false},
        {"rising field, level on the node column x = 2", [](double x, double) { return x; }, 2.0, 4, true},
        {"valley along x = 2 (both sides above)", [](double x, double) { return std::abs(x - 2.0); }, 0.0, 4, true},
        {"ridge along x = 2 (both sides at or below)", [](double x, double) { return -std::abs(x - 2.0); }, 0.0, 0,
         false},
        {"level on the element diagonals x + y = 3", [](double x, double y) { return x + y; }, 3.0, 3, true},
        {"touching one corner only", [](double x, double y) { return std::abs(x - 2) + std::abs(y - 2); }, 0.0, 0,
         false},
        {"constant field at the level", [](double, double) { return 1.5; }, 1.5, 0, false},
    };
    for (const level_case& c : cases) {
        const Grid g(4, c.f);
        const contour_set set = g.extract({c.level});
        const std::vector<double> p = g.positions(set);
        const LineGraph lines(p);
        EXPECT_EQ(lines.zero_length, 0) << c.what;
        EXPECT_EQ(lines.repeated, 0) << c.what;
        const auto border = [](Point q) { return q.first == 0 || q.second == 0 || q.first == 4 || q.second == 4; };
        EXPECT_TRUE(lines.breaks(border).empty()) << c.what << ": " << show(lines.breaks(border));
        if (c.segments >= 0) {
            EXPECT_EQ(static_cast<int>(set.points.size() / 2), c.segments) << c.what;
        }
        for (std::size_t i = 0; i < set.points.size(); ++i) {
            const contour_point& q = set.points[i];
            EXPECT_NEAR(g.values[q.from] + q.t * (g.values[q.to] - g.values[q.from]), c.level, 1e-12) << c.what;
            if (c.along_edges) {
                EXPECT_EQ(q.t, 0.0) << c.what << " point " << i;
            }
        }
    }
}

TEST(Contours, BadLevelsValuesAndElementsGiveNoSegments)
{
    const Grid g(2, [](double x, double) { return x; });
    // Levels: NaN, infinite, repeated: only 0.5 and 1.5 count.
    const double nan = std::nan("");
    contour_set set = g.extract({nan, 0.5, INFINITY, 0.5, 1.5});
    EXPECT_EQ(set.points.size(), 2u * 2 * 2 * 2);  // 2 levels x 2 rows x 2 triangles, 2 points each

    // A NaN at node 0 drops the one element it belongs to; a corner outside the nodes drops its element.
    Grid bad = g;
    bad.values[0] = nan;
    bad.conn[4 * 3 + 2] = 99;
    const double levels[] = {0.5, 1.5};
    extract_contours(bad.conn.data(), bad.elements(), bad.nodes(), bad.values.data(), 1, levels, 2, set);
    for (const contour_point& q : set.points) {
        EXPECT_NE(q.from, 0);
        EXPECT_NE(q.to, 99);
    }
    EXPECT_EQ(set.points.size(), 2u * 2 * 2);  // elements 1 and 2 keep their segments
    extract_contours(nullptr, 4, 9, g.values.data(), 1, levels, 2, set);
    EXPECT_TRUE(set.points.empty());
}

// The view-state path: which meshes get lines, from which component and
// boundaries, and that nothing is extracted again while nothing changed.
class ContourState : public ::testing::Test {
protected:
    Grid g{2, [](double x, double y) { return x + 0.25 * y; }};
    std::vector<double> after, strain, stress, disp;

    void SetUp() override
    {
        reset_view_state();
        element_count = g.elements();
        node_count = g.nodes();
        connectivity = g.conn.data();
        coords_before = g.xy.data();
        after = g.xy;
        for (std::size_t i = 0; i < after.size(); i += 2) after[i] += 0.5;
        coords_after = after.data();
        strain.assign(5 * node_count, 0.0);
        stress.assign(5 * node_count, 0.0);
        disp.assign(2 * node_count, 0.0);
        for (int m = 0; m < node_count; ++m) {
            strain[5 * m] = g.values[m];          // strain xx
            stress[5 * m + 1] = 10 * g.values[m];  // stress yy
            disp[2 * m + 1] = -g.values[m];        // displacement y
        }
        nodal_strain = strain.data();
        nodal_stress = stress.data();
        nodal_displacements = disp.data();
        for (int k = 0; k <= 8; ++k) {
            strain_bound[k][0] = 0.25 * k;
            stress_bound[k][1] = 2.5 * k;
            uy_bound[k] = -2.0 + 0.25 * k;
        }
        contour_flag = 1;
    }
    void TearDown() override
    {
        reset_view_state();
        connectivity = nullptr;
        coords_after = coords_before = nullptr;
        nodal_strain = nodal_stress = nodal_displacements = nullptr;
        element_count = node_count = 0;
    }
};

TEST_F(ContourState, MeshesWithLinesFollowFlagCodeAndPlainMesh)
{
    struct flag_case {
        int flag, code, lit, plain;
        bool deformed, undeformed;
    };
    for (const flag_case c : {flag_case{1, code_strain_xx, 0, 0, true, true}, {1, code_strain_xx, 0, 1, true, false},
                              {0, code_strain_xx, 0, 0, false, false}, {1, code_strain_xx, 1, 0, false, false},
                              {1, code_element, 0, 0, false, false}, {1, code_node, 0, 0, false, false},
                              {1, code_material, 0, 0, false, false}, {1, code_disp_y, 0, 1, true, false}}) {
        contour_flag = c.flag, color_choice = c.code, lit_flag = c.lit, before_plain_flag = c.plain;
        EXPECT_EQ(mesh_has_contours(false), c.deformed) << c.code;
        EXPECT_EQ(mesh_has_contours(true), c.undeformed) << c.code;
    }
}

TEST_F(ContourState, LinesComeFromTheComponentAndInnerBoundariesOfTheCode)
{
    // The same field scaled per component: boundaries 1..7 at 0.25 .. 1.75 of x + y / 4.
    for (int code : {code_strain_xx, code_stress_yy, code_disp_y}) {
        color_choice = code;
        const std::vector<double> p = current_contour_positions(coords_before);
        // 7 levels cross both rows; 2 triangles each, except where the level passes node x + y/4 on a column.
        ASSERT_FALSE(p.empty()) << code;
        for (std::size_t i = 0; i < p.size(); i += 2) {
            const double v = p[i] + 0.25 * p[i + 1];
            const double k = v / 0.25;
            EXPECT_NEAR(k, std::round(k), 1e-9) << code << " point " << i / 2;
            EXPECT_GE(std::round(k), 1) << code;
            EXPECT_LE(std::round(k), 7) << code;
        }
    }
    color_choice = code_element;
    EXPECT_TRUE(current_contour_positions(coords_before).empty());
}

TEST_F(ContourState, ExtractedAgainOnlyWhenCodeBoundariesOrModelChange)
{
    color_choice = code_strain_xx;
    const std::vector<double> first = current_contour_positions(coords_after);
    const unsigned n = contour_extraction_count();
    // Frames without a change: nothing new, the same positions.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(current_contour_positions(coords_after), first);
        current_contour_positions(coords_before);
    }
    EXPECT_EQ(contour_extraction_count(), n);

    // The amplification moves the lines without a new extraction.
    amplify_factor = 2.0;
    for (std::size_t i = 0; i < after.size(); i += 2) after[i] += 0.5;
    const std::vector<double> moved = current_contour_positions(coords_after);
    EXPECT_EQ(contour_extraction_count(), n);
    ASSERT_EQ(moved.size(), first.size());
    EXPECT_DOUBLE_EQ(moved[0], first[0] + 0.5);

    struct change {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<change> changes = {
        {"colour code", [] { color_choice = code_stress_yy; }},
        {"band boundary (qdview.dat re-read)", [] { stress_bound[3][1] = 7.0; }},
        {"model", [] { ++model_generation; }},
    };
    for (const change& c : changes) {
        const unsigned before = contour_extraction_count();
        c.apply();
        current_contour_positions(coords_after);
        EXPECT_EQ(contour_extraction_count(), before + 1) << c.what;
        current_contour_positions(coords_after);
        EXPECT_EQ(contour_extraction_count(), before + 1) << c.what;
    }
}

}  // namespace
