// What the mesh drawing hands to GL: TGA bytes, index arrays, colour runs,
// per-node colours and the projection of model points to pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "analysis/analysis_state.h"
#include "meshview/mesh_arrays.h"
#include "meshview/projection.h"
#include "meshview/tga.h"
#include "meshview/view_state.h"
#include "model/model_store.h"

namespace {

TEST(RenderTga, SidesRoundDownToMultiplesOfFour)
{
    struct side_case {
        int window, image;
    };
    for (const side_case c : {side_case{320, 320}, {322, 320}, {241, 240}, {3, 0}, {0, 0}, {4, 4}, {-5, 0}})
        EXPECT_EQ(tga_side(c.window), c.image) << c.window;
}

TEST(RenderTga, HeaderAndBgrPixelsBottomRowFirst)
{
    // 320 x 240 of a 322 x 241 window: pixel (x, y) has red x % 256, green y, blue 7.
    const int w = tga_side(322), h = tga_side(241);
    std::vector<std::uint8_t> rgb(3 * w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            rgb[3 * (y * w + x)] = x % 256;
            rgb[3 * (y * w + x) + 1] = y;
            rgb[3 * (y * w + x) + 2] = 7;
        }
    const std::vector<std::uint8_t> file = tga_bytes(w, h, rgb.data());
    ASSERT_EQ(file.size(), 18u + 3u * 320u * 240u);
    const std::vector<std::uint8_t> header(file.begin(), file.begin() + 18);
    EXPECT_EQ(header, (std::vector<std::uint8_t>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x01, 0xf0, 0x00, 24, 0}));
    auto pixel = [&](int x, int y) { return &file[18 + 3 * (y * w + x)]; };
    EXPECT_EQ(pixel(0, 0)[0], 7);    // blue first
    EXPECT_EQ(pixel(0, 0)[2], 0);    // red last
    EXPECT_EQ(pixel(300, 0)[2], 300 % 256);
    EXPECT_EQ(pixel(5, 239)[1], 239);  // top row last in the file
}

TEST(RenderTga, WindowOfFullSizeAndTinyWindows)
{
    std::vector<std::uint8_t> rgb(3 * 320 * 320, 0);
    EXPECT_EQ(tga_bytes(320, 320, rgb.data()).size(), 18u + 3u * 320u * 320u);
    const std::vector<std::uint8_t> tiny = tga_bytes(tga_side(3), tga_side(200), rgb.data());
    ASSERT_EQ(tiny.size(), 18u);
    EXPECT_EQ(tiny[12], 0);
    EXPECT_EQ(tiny[14], 200);
}

// Two elements side by side sharing nodes 1 and 4, a third one with a bad node.
class RenderArrays : public ::testing::Test {
protected:
    void SetUp() override
    {
        element_count = 3;
        node_count = 6;
        conn = {0, 1, 4, 3, 1, 2, 5, 4, 0, 1, 9, 3};
        materials = {0, 1, 1};
        strain.assign(60, 0);
        stress.assign(60, 0);
        disp.assign(12, 0);
        for (int e = 0; e < 3; ++e)
            for (int j = 0; j < 4; ++j) {
                const int m = conn[4 * e + j];
                strain[20 * e + 5 * j + 2] = m % 8;  // strain xy: band = node number
                stress[20 * e + 5 * j + 4] = 7 - m % 8;
            }
        for (int m = 0; m < 6; ++m) disp[2 * m + 1] = m;
        connectivity = conn.data();
        element_material = materials.data();
        element_strain_bands = strain.data();
        element_stress_bands = stress.data();
        nodal_displacement_bands = disp.data();
    }
    void TearDown() override
    {
        connectivity = element_material = nullptr;
        element_strain_bands = element_stress_bands = nullptr;
        nodal_displacement_bands = nullptr;
        element_count = node_count = 0;
        matl_choice = ele_choice = -1;
    }
    std::vector<int> conn, materials, disp;
    std::vector<band_index> strain, stress;
};

TEST_F(RenderArrays, TrianglesFollowTheCornerOrderAndSharedEdgesComeOnce)
{
    mesh_indices idx;
    build_mesh_indices(connectivity, element_count, node_count, idx);
    EXPECT_EQ(idx.elements, (std::vector<int>{0, 1}));
    EXPECT_EQ(idx.first_bad_element, 2);
    EXPECT_EQ(idx.triangles, (std::vector<unsigned>{0, 3, 1, 4, 1, 3, 1, 4, 2, 5, 2, 4}));
    // The edge 1-4 of both elements once; edges by their smaller node, then the other.
    EXPECT_EQ(idx.edges, (std::vector<unsigned>{0, 1, 0, 3, 1, 2, 1, 4, 2, 5, 3, 4, 4, 5}));

    // Four elements around node 0: each spoke is named by two elements in opposite directions.
    const std::vector<int> fan = {0, 1, 2, 3, 0, 3, 4, 5, 0, 5, 6, 7, 0, 7, 8, 1};
    mesh_indices around;
    build_mesh_indices(fan.data(), 4, 9, around);
    EXPECT_EQ(around.edges, (std::vector<unsigned>{0, 1, 0, 3, 0, 5, 0, 7, 1, 2, 1, 8, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7,
                                                   7, 8}));
}

// A mesh large enough to be indexed in parts on several cores, numbered so
// that a node's edges come from elements far apart, with some elements turned
// the other way and some naming a node that does not exist: every core count
// must give the arrays of one.
TEST(RenderArraysInParts, ManyCoresGiveTheIndicesOfOne)
{
    const int nx = 400, ny = 300, nodes = (nx + 1) * (ny + 1);
    std::vector<int> number(nodes);
    for (int m = 0; m < nodes; ++m) number[m] = static_cast<int>((7919L * m) % nodes);  // 7919 is prime to nodes
    std::vector<int> conn;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int n0 = j * (nx + 1) + i;
            int c[4] = {number[n0], number[n0 + 1], number[n0 + nx + 2], number[n0 + nx + 1]};
            if ((i + j) % 5 == 0) std::swap(c[1], c[3]);  // clockwise
            if ((i * 31 + j) % 9973 == 17) c[2] = nodes + i;  // a node outside the mesh
            conn.insert(conn.end(), c, c + 4);
        }
    auto build = [&](int cores) {
        section_workers = cores;
        mesh_indices idx;
        build_mesh_indices(conn.data(), nx * ny, nodes, idx);
        section_workers = 0;
        return idx;
    };
    const mesh_indices one = build(1);
    ASSERT_GT(one.first_bad_element, 0);
    ASSERT_LT(one.elements.size(), static_cast<std::size_t>(nx * ny));
    for (int cores : {2, 3, 8}) {
        const mesh_indices many = build(cores);
        EXPECT_EQ(many.first_bad_element, one.first_bad_element) << cores;
        EXPECT_TRUE(many.elements == one.elements) << cores;
        EXPECT_TRUE(many.triangles == one.triangles) << cores;
        EXPECT_TRUE(many.edges == one.edges) << cores;
    }
}

// The index arrays built beside start-up are those the first frame would
// build, handed over once, and only for the store they were made from.
TEST(RenderArraysInParts, EarlyIndicesAreTheFirstFramesOwn)
{
    const int nx = 200, ny = 150, nodes = (nx + 1) * (ny + 1);
    std::vector<int> conn;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int n0 = j * (nx + 1) + i;
            conn.insert(conn.end(), {n0, n0 + 1, n0 + nx + 2, n0 + nx + 1});
        }
    section_workers = 2;
    connectivity = conn.data(), element_count = nx * ny, node_count = nodes;
    mesh_indices direct, early;
    build_mesh_indices(connectivity, element_count, node_count, direct);
    start_early_indices();
    ASSERT_TRUE(take_early_indices(connectivity, element_count, node_count, early));
    EXPECT_TRUE(early.triangles == direct.triangles);
    EXPECT_TRUE(early.edges == direct.edges);
    EXPECT_TRUE(early.elements == direct.elements);
    mesh_indices again;
    EXPECT_FALSE(take_early_indices(connectivity, element_count, node_count, again)) << "handed over twice";
    start_early_indices();
    EXPECT_FALSE(take_early_indices(connectivity, element_count - 1, node_count, again)) << "another store";
    std::vector<int> moved = conn;
    start_early_indices();
    EXPECT_FALSE(take_early_indices(moved.data(), element_count, node_count, again)) << "another connectivity";
    // A small model is left to the first frame.
    element_count = 100;
    start_early_indices();
    EXPECT_FALSE(take_early_indices(connectivity, element_count, node_count, again));
    section_workers = 0;
    connectivity = nullptr, element_count = node_count = 0;
}

// Edge lists with node positions and the lines they must join into.
TEST(JoinedOutline, StraightRunsBecomeOneLineAndBendsStay)
{
    struct join_case {
        const char* what;
        std::vector<float> xy;
        std::vector<unsigned> edges, lines;
    };
    const std::vector<join_case> cases = {
        {"a straight run, edges named either way", {0, 0, 1, 0, 2, 0, 3, 0}, {0, 1, 2, 1, 2, 3}, {0, 3}},
        {"a kink splits the run", {0, 0, 1, 0, 2, 0.01f, 3, 0.02f}, {0, 1, 1, 2, 2, 3}, {0, 1, 1, 3}},
        {"a slant", {0, 0, 1, 2, 2, 4}, {0, 1, 1, 2}, {0, 2}},
        {"doubling back is no run", {0, 0, 1, 0, 0.5f, 0}, {0, 1, 1, 2}, {0, 1, 1, 2}},
        {"a zero-length edge stays", {0, 0, 1, 0, 1, 0, 2, 0}, {0, 1, 1, 2, 2, 3}, {0, 1, 1, 2, 2, 3}},
        // Grid of 2 x 1 elements: nodes 0 1 2 on y = 0, 3 4 5 on y = 1; two rows and three columns.
        {"a grid",
         {0, 0, 1, 0, 2, 0, 0, 1, 1, 1, 2, 1},
         {0, 1, 0, 3, 1, 2, 1, 4, 2, 5, 3, 4, 4, 5},
         {0, 2, 0, 3, 1, 4, 2, 5, 3, 5}},
        // Four spokes through node 0: each pairs with the one opposite.
        {"a cross", {0, 0, 1, 0, 0, 1, -1, 0, 0, -1}, {0, 1, 0, 2, 0, 3, 0, 4}, {1, 3, 2, 4}},
    };
    join_work work;  // kept from case to case, as a shape keeps it
    for (const join_case& c : cases) {
        std::vector<unsigned> lines;
        join_straight_edges(c.edges, c.xy.data(), static_cast<int>(c.xy.size() / 2), lines, work);
        // A line may come either way round: compare them with the smaller node first, in order.
        std::vector<std::pair<unsigned, unsigned>> got, want;
        for (std::size_t i = 0; i + 1 < lines.size(); i += 2) got.emplace_back(std::minmax(lines[i], lines[i + 1]));
        for (std::size_t i = 0; i + 1 < c.lines.size(); i += 2)
            want.emplace_back(std::minmax(c.lines[i], c.lines[i + 1]));
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.what;
    }
}

// A large mesh's index arrays and joined outline are made on every core: the
// same arrays and lines, in the same order, however many parts make them
// (here parts of the elements, of the sides, of the edges' ends and of the
// nodes each), with the working lists kept from one call to the next.
TEST(JoinedOutline, LargeMeshGivesTheSameIndicesAndLinesOnAnyNumberOfParts)
{
    const int nx = 400, ny = 400;
    std::vector<float> xy;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            // Bent as a loaded cantilever, with a kink at a third: runs to join and runs to split.
            const double u = double(i) / nx, kink = i > nx / 3 ? 0.002 * (i - nx / 3) : 0.0;
            xy.push_back(static_cast<float>(i + 0.3 * j * u));
            xy.push_back(static_cast<float>(j - 4 * u * u * (3 - u) + kink * j));
        }
    std::vector<int> conn;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int c0 = j * (nx + 1) + i;
            conn.insert(conn.end(), {c0, c0 + 1, c0 + nx + 2, c0 + nx + 1});
        }
    const int nodes = (nx + 1) * (ny + 1);
    const int saved = section_workers;
    struct made {
        mesh_indices idx;
        std::vector<unsigned> lines;
    };
    join_work work;
    auto make = [&](int parts) {
        section_workers = parts;
        made m;
        build_mesh_indices(conn.data(), nx * ny, nodes, m.idx);
        join_straight_edges(m.idx.edges, xy.data(), nodes, m.lines, work, 1e-2);
        return m;
    };
    const made one = make(1);
    ASSERT_EQ(one.idx.edges.size(), 2u * (nx * (ny + 1) + ny * (nx + 1)));
    ASSERT_LT(one.lines.size(), one.idx.edges.size() / 4);
    for (const int parts : {3, 8, 1}) {
        SCOPED_TRACE(parts);
        const made m = make(parts);
        EXPECT_EQ(m.idx.triangles, one.idx.triangles);
        EXPECT_EQ(m.idx.elements, one.idx.elements);
        EXPECT_EQ(m.idx.edges, one.idx.edges);
        EXPECT_EQ(m.lines, one.lines);
    }
    section_workers = saved;
}

// A run whose every joint bends by less than the joining tolerance (a part in
// ten million of the shape's size, or the larger one a view asks for), but
// which curves away from its first edge over its length: it is split wherever
// one line would pass further than that from a node it covers, and the lines
// still cover every edge once.
TEST(JoinedOutline, SlowCurveIsNotDrawnAsOneChord)
{
    const int n = 2000;
    std::vector<float> xy;
    std::vector<unsigned> edges;
    for (int i = 0; i <= n; ++i) {
        xy.push_back(static_cast<float>(i));
        xy.push_back(static_cast<float>(2e-8 * i * i));  // turns by 4e-8 at each node
        if (i > 0) edges.insert(edges.end(), {static_cast<unsigned>(i - 1), static_cast<unsigned>(i)});
    }
    struct tolerance_case {
        double least;    // what the view asks for
        double allowed;  // how far a line may pass from a node
        std::size_t most_lines;
    };
    for (const tolerance_case t : {tolerance_case{0.0, 1e-7 * n, 100}, tolerance_case{1e-3, 1e-3, 12}}) {
        std::vector<unsigned> lines;
        join_work work;
        join_straight_edges(edges, xy.data(), n + 1, lines, work, t.least);
        std::vector<std::pair<unsigned, unsigned>> spans;
        for (std::size_t i = 0; i + 1 < lines.size(); i += 2) spans.emplace_back(std::minmax(lines[i], lines[i + 1]));
        std::sort(spans.begin(), spans.end());
        ASSERT_GT(spans.size(), 1u) << t.least;
        EXPECT_LT(spans.size(), t.most_lines) << t.least;  // still far fewer lines than edges
        unsigned reached = 0;
        for (const auto& [a, b] : spans) {
            EXPECT_EQ(a, reached);
            reached = b;
            const double ax = xy[2 * a], ay = xy[2 * a + 1], bx = xy[2 * b], by = xy[2 * b + 1];
            const double length = std::hypot(bx - ax, by - ay);
            for (unsigned m = a; m <= b; ++m) {
                const double off = std::fabs((bx - ax) * (xy[2 * m + 1] - ay) - (by - ay) * (xy[2 * m] - ax)) / length;
                EXPECT_LE(off, t.allowed + 1e-9) << "node " << m << " on the line from " << a << " to " << b;
            }
        }
        EXPECT_EQ(reached, static_cast<unsigned>(n)) << t.least;
    }
}

TEST_F(RenderArrays, CornerBandsOfEveryCode)
{
    struct band_case {
        int code, e, j, band;
    };
    matl_choice = 1;
    ele_choice = 0;
    const band_case cases[] = {
        {code_strain_xy, 0, 2, 4},  {code_strain_xx, 0, 2, 0}, {code_stress_2, 1, 1, 5},
        {code_disp_y, 0, 0, 5},     {code_disp_x, 0, 0, 0},    {code_material, 0, 0, 0},
        {code_material, 1, 3, 7},   {code_node, 1, 0, 0},      {code_element, 0, 1, 7},
        {code_element, 1, 1, 0},
    };
    for (const band_case& c : cases)
        EXPECT_EQ(corner_band(c.code, c.e, c.j, c.code == code_disp_y ? 5 : conn[4 * c.e + c.j]), c.band)
            << "code " << c.code << " element " << c.e << " corner " << c.j;
    ele_choice = 1000000;  // out of range: nothing highlighted, nothing addressed
    EXPECT_EQ(corner_band(code_element, 1, 0, 0), 0);
}

TEST_F(RenderArrays, RunsKeepElementOrderAndPerNodeColoursMatchCorners)
{
    conn = {0, 1, 4, 3, 1, 2, 5, 4, 0, 1, 4, 3, 1, 2, 5, 4};
    materials = {0, 1, 1, 0};
    element_count = 4;
    connectivity = conn.data();
    element_material = materials.data();
    mesh_indices idx;
    build_mesh_indices(connectivity, element_count, node_count, idx);
    matl_choice = 1;
    const std::vector<colour_run> runs = colour_runs(idx, code_material);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].first, 0);
    EXPECT_EQ(runs[0].count, 1);
    EXPECT_EQ(runs[0].band, 0);
    EXPECT_EQ(runs[1].first, 1);
    EXPECT_EQ(runs[1].count, 2);
    EXPECT_EQ(runs[1].band, 7);
    EXPECT_EQ(runs[2].first, 3);
    EXPECT_EQ(runs[2].count, 1);
    EXPECT_EQ(runs[2].band, 0);
    EXPECT_EQ(colour_runs(idx, code_node).size(), 1u);

    std::vector<float> rgb(18);
    nodal_colours(idx, code_disp_y, node_count, rgb.data());
    EXPECT_FLOAT_EQ(rgb[3 * 4 + 1], band_colors[4][1]);
    strain.assign(80, 0);
    for (int e = 0; e < 4; ++e)
        for (int j = 0; j < 4; ++j) strain[20 * e + 5 * j + 2] = conn[4 * e + j];
    element_strain_bands = strain.data();
    nodal_colours(idx, code_strain_xy, node_count, rgb.data());
    for (int m = 0; m < 6; ++m)
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(rgb[3 * m + k], band_colors[m][k]) << m;
    EXPECT_FALSE(code_colours_by_node(code_element));
    EXPECT_TRUE(code_colours_by_node(code_disp_x));
}

TEST(RenderProjection, AspectGuardsAZeroSize)
{
    EXPECT_DOUBLE_EQ(perspective_aspect(640, 320), 2.0);
    EXPECT_DOUBLE_EQ(perspective_aspect(320, 0), 320.0);
    EXPECT_DOUBLE_EQ(perspective_aspect(0, 0), 1.0);
}

TEST(RenderProjection, PerspectiveAndOrthographicPixels)
{
    pos_x = -5.0, pos_y = -2.5, pos_z = -14.0;
    angle_x = angle_y = angle_z = 0.0;
    perspective_flag = 1;
    // The mesh centre (5, 2.5) sits at the window centre; one unit at distance 14 is 320 / 14 pixels.
    window_point c = project_to_window(5.0, 2.5, 0.0, 320, 320);
    EXPECT_TRUE(c.inside);
    EXPECT_NEAR(c.x, 160.0, 1e-9);
    EXPECT_NEAR(c.y, 160.0, 1e-9);
    window_point r = project_to_window(12.0, 2.5, 0.0, 320, 320);
    EXPECT_NEAR(r.x, 160.0 + 7.0 * 160.0 / 7.0, 1e-9);
    EXPECT_FALSE(r.inside);  // exactly on the right edge
    window_point wide = project_to_window(6.0, 2.5, 0.0, 640, 320);
    EXPECT_NEAR(wide.x, 320.0 + 160.0 / 7.0, 1e-9);
    angle_z = 90.0;  // a quarter turn about z takes +x to +y
    window_point turned = project_to_window(1.0, 0.0, 0.0, 320, 320);
    pos_x = pos_y = 0.0;
    turned = project_to_window(1.0, 0.0, 0.0, 320, 320);
    EXPECT_NEAR(turned.x, 160.0, 1e-4);
    EXPECT_NEAR(turned.y, 160.0 + 160.0 / 7.0, 1e-4);
    angle_z = 0.0;

    perspective_flag = 0;
    ortho_left = -2.0, ortho_right = 12.0, ortho_bottom = -1.5, ortho_top = 12.5, ortho_near = 0.0;
    pos_x = pos_y = 0.0, pos_z = -14.0;
    window_point o = project_to_window(5.0, 5.5, 0.0, 320, 320);
    EXPECT_TRUE(o.inside);
    EXPECT_NEAR(o.x, 160.0, 1e-9);
    EXPECT_NEAR(o.y, 160.0, 1e-9);
    pos_z = 5.0;  // in front of the near plane: not drawn
    EXPECT_FALSE(project_to_window(5.0, 5.5, 0.0, 320, 320).inside);
    perspective_flag = 1;
    pos_x = pos_y = pos_z = 0.0;
}

}  // namespace
