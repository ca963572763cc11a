// Which elements lie under their own outline, which edges stay lines, and how
// the fill's triangles are sorted for painting the covered ones last.
#include "meshview/outline_cover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

// A row of elements side by side: node columns at `xs`, from y 0 to `height`.
// Element i has corners (i, 0), (i + 1, 0), (i + 1, 1), (i, 1) counter-clockwise.
struct strip {
    std::vector<float> xy;
    std::vector<int> connectivity;
    mesh_indices indices;
    int nodes = 0;
    strip(const std::vector<float>& xs, float height)
    {
        const int n = static_cast<int>(xs.size());
        nodes = 2 * n;
        for (float x : xs) xy.insert(xy.end(), {x, 0.0f});
        for (float x : xs) xy.insert(xy.end(), {x, height});
        for (int i = 0; i + 1 < n; ++i) connectivity.insert(connectivity.end(), {i, i + 1, n + i + 1, n + i});
        build_mesh_indices(connectivity.data(), n - 1, nodes, indices);
    }
};

using edge = std::pair<unsigned, unsigned>;
std::set<edge> edge_set(const std::vector<unsigned>& pairs)
{
    std::set<edge> out;
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2)
        out.insert({std::min(pairs[k], pairs[k + 1]), std::max(pairs[k], pairs[k + 1])});
    return out;
}

TEST(OutlineCover, ElementsNoWiderThanTheirOutlineAreCoveredAndOnlyTheirInnerEdgesLeaveTheLines)
{
    // Columns 0.5, 1.0, 1.25 and 3 pixels wide, 4 pixels high, at 1 model unit a pixel:
    // the first three lie under their outline (the element's width is its narrower side),
    // the last does not. Node columns 0..4 below, 5..9 above.
    const strip s({0.0f, 0.5f, 1.5f, 2.75f, 5.75f}, 4.0f);
    outline_cover cover;
    find_outline_cover(s.indices, s.connectivity.data(), s.xy.data(), s.nodes, 1.0, cover);
    EXPECT_EQ(cover.covered, 3u);
    ASSERT_EQ(cover.spans.size(), 1u);
    EXPECT_EQ(cover.spans[0].first, 0);
    EXPECT_EQ(cover.spans[0].count, 6);  // triangles of slots 0 to 2
    // Every edge but the two between covered neighbours (1-6 and 2-7); the one
    // between the last covered and the wide element (3-8) stays a line.
    std::set<edge> expected = edge_set(s.indices.edges);
    expected.erase({1, 6});
    expected.erase({2, 7});
    EXPECT_EQ(edge_set(drawn_edges(s.indices, cover)), expected);
    EXPECT_EQ(edge_set(cover.edges).count({3, 8}), 1u);

    // Twice the pixel size in the model: the 3-pixel column is 1.5 pixels wide now, still too wide.
    find_outline_cover(s.indices, s.connectivity.data(), s.xy.data(), s.nodes, 2.0, cover);
    EXPECT_EQ(cover.covered, 3u);
    // Three times: all covered, and only the strip's border stays.
    find_outline_cover(s.indices, s.connectivity.data(), s.xy.data(), s.nodes, 3.0, cover);
    EXPECT_EQ(cover.covered, 4u);
    EXPECT_EQ(edge_set(cover.edges).size(), 4u + 4u + 2u);  // 4 below, 4 above and the two ends
}

TEST(OutlineCover, OnlyConvexNarrowElementsAreCoveredAndOnlyAtAScale)
{
    struct shape_case {
        const char* what;
        std::vector<float> xy;  // four corners
        double pixel;
        std::size_t covered;
    };
    const shape_case cases[] = {
        {"a long sliver: narrow counts, not long", {0, 0, 40, 0, 40, 0.8f, 0, 0.8f}, 1.0, 1},
        {"a small square", {0, 0, 1, 0, 1, 1, 0, 1}, 1.0, 1},
        {"a square 1.1 wide turned 45 degrees: its box is 1.56 wide", {0, 0, 0.778f, 0.778f, 0, 1.556f, -0.778f, 0.778f},
         1.0, 1},
        {"a square 1.4 wide turned 45 degrees", {0, 0, 0.99f, 0.99f, 0, 1.98f, -0.99f, 0.99f}, 1.0, 0},
        {"a sliver along the diagonal of a large box", {0, 0, 20, 19.5f, 20, 20, 0.5f, 1}, 1.0, 1},
        {"no scale (a corner behind the eye)", {0, 0, 1, 0, 1, 1, 0, 1}, 0.0, 0},
        {"a scale that is not a number", {0, 0, 1, 0, 1, 1, 0, 1}, std::nan(""), 0},
        {"a dart (reflex corner): its triangles reach past its sides", {0, 0, 1, 0.3f, 0, 1, 0.8f, 0.5f}, 1.0, 0},
        {"three corners on a line", {0, 0, 0.5f, 0, 1, 0, 0.5f, 0.5f}, 1.0, 0},
        {"all corners on one point", {0, 0, 0, 0, 0, 0, 0, 0}, 1.0, 0},
        {"corners the wrong way round but convex", {0, 0, 0, 1, 1, 1, 1, 0}, 1.0, 1},
    };
    for (const shape_case& c : cases) {
        const std::vector<int> connectivity = {0, 1, 2, 3};
        mesh_indices indices;
        build_mesh_indices(connectivity.data(), 1, 4, indices);
        outline_cover cover;
        find_outline_cover(indices, connectivity.data(), c.xy.data(), 4, c.pixel, cover);
        EXPECT_EQ(cover.covered, c.covered) << c.what;
        // One element alone: all its sides are the mesh's border and stay lines.
        EXPECT_EQ(edge_set(drawn_edges(indices, cover)), edge_set(indices.edges)) << c.what;
    }
}

// Inner edges leave the lines only where one covered element goes along them
// and another back: an element given twice keeps its border, one turned over
// against its neighbours keeps its sides.
TEST(OutlineCover, OnlyEdgesGoneBothWaysByCoveredElementsLeaveTheLines)
{
    // Three elements 0.5 wide side by side: nodes 0..3 below, 4..7 above; all covered at a pixel of 1.
    const std::vector<float> xy = {0, 0, 0.5f, 0, 1, 0, 1.5f, 0, 0, 1, 0.5f, 1, 1, 1, 1.5f, 1};
    struct mesh_case {
        const char* what;
        std::vector<int> connectivity;
        std::set<edge> left_out;
    };
    const mesh_case cases[] = {
        {"side by side", {0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6}, {{1, 5}, {2, 6}}},
        {"the first given twice", {0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 0, 1, 5, 4}, {{1, 5}, {2, 6}}},
        {"the middle one turned over", {0, 1, 5, 4, 5, 6, 2, 1, 2, 3, 7, 6}, {}},
    };
    for (const mesh_case& c : cases) {
        const int elements = static_cast<int>(c.connectivity.size() / 4);
        mesh_indices indices;
        build_mesh_indices(c.connectivity.data(), elements, 8, indices);
        outline_cover cover;
        find_outline_cover(indices, c.connectivity.data(), xy.data(), 8, 1.0, cover);
        EXPECT_EQ(cover.covered, static_cast<std::size_t>(elements)) << c.what;
        std::set<edge> expected = edge_set(indices.edges);
        for (const edge& e : c.left_out) expected.erase(e);
        EXPECT_EQ(edge_set(drawn_edges(indices, cover)), expected) << c.what;
    }
}

bool same_runs(const std::vector<colour_run>& a, const std::vector<colour_run>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const colour_run& x, const colour_run& y) {
               return x.first == y.first && x.count == y.count && x.band == y.band;
           });
}

TEST(OutlineCover, RunsAreCutWhereCoveredSpansBeginAndEnd)
{
    struct cut_case {
        const char* what;
        std::vector<colour_run> runs, spans, cut;
    };
    const int c = covered_band;
    const cut_case cases[] = {
        {"no spans", {{0, 10, 3}}, {}, {{0, 10, 3}}},
        {"a span inside a run", {{0, 10, 3}}, {{2, 4, 0}}, {{0, 2, 3}, {2, 4, c}, {6, 4, 3}}},
        {"a span over two runs", {{0, 4, 1}, {4, 4, 2}}, {{2, 4, 0}}, {{0, 2, 1}, {2, 2, c}, {4, 2, c}, {6, 2, 2}}},
        {"two spans in a run, one at its end", {{0, 10, 5}}, {{0, 2, 0}, {8, 2, 0}}, {{0, 2, c}, {2, 6, 5}, {8, 2, c}}},
        {"a run all covered", {{0, 2, 1}, {2, 4, 6}, {6, 2, 1}}, {{2, 4, 0}}, {{0, 2, 1}, {2, 4, c}, {6, 2, 1}}},
    };
    for (const cut_case& k : cases) {
        std::vector<colour_run> out;
        cut_covered_runs(k.runs, k.spans, out);
        EXPECT_TRUE(same_runs(out, k.cut)) << k.what;
    }
}

TEST(OutlineCover, CoveredTrianglesGoLastInOrderAndTheOthersKeepTheirOrderAndBands)
{
    // Six kept triangles whose indices tell them apart: triangle t is (3t, 3t + 1, 3t + 2).
    std::vector<unsigned> kept;
    for (unsigned t = 0; t < 6; ++t) kept.insert(kept.end(), {3 * t, 3 * t + 1, 3 * t + 2});
    std::vector<colour_run> runs = {{0, 2, 1}, {2, 1, covered_band}, {3, 1, 1}, {4, 1, 4}, {5, 1, covered_band}};
    std::vector<unsigned> scratch;
    EXPECT_EQ(put_covered_last(kept, runs, scratch), 2u);
    std::vector<unsigned> order;
    for (std::size_t t = 0; t < 6; ++t) order.push_back(kept[3 * t] / 3);
    EXPECT_EQ(order, (std::vector<unsigned>{0, 1, 3, 4, 2, 5}));
    // Runs of band 1 that now touch are one.
    EXPECT_TRUE(same_runs(runs, {{0, 3, 1}, {3, 1, 4}}));

    std::vector<unsigned> none = kept;
    std::vector<colour_run> plain = {{0, 6, 2}};
    EXPECT_EQ(put_covered_last(none, plain, scratch), 0u);
    EXPECT_EQ(none, kept);
    EXPECT_TRUE(same_runs(plain, {{0, 6, 2}}));
}

}  // namespace
