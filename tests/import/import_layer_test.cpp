// The import layer on meshes built in memory: the cut of every cell kind,
// clockwise cells, the checks, the field layouts and names, cell arrays
// averaged to nodes, steps, and the exact files written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "import/field_map.h"
#include "import/format_table.h"
#include "import/import_convert.h"
#include "import/mesh_check.h"
#include "import/quad_cut.h"
#include "tests/support/support.h"

namespace {

using testsupport::read_file;
using testsupport::ScratchDir;
using testsupport::write_file;

// One cell of a kind on the unit square (triangles: its lower-right half),
// counter-clockwise, with u = (x + 2y, 3x - y) at its points.
ImportMesh one_cell(CellKind kind)
{
    ImportMesh m;
    m.source = "cell.vtu";
    m.format = "test mesh";
    // Both triangle kinds share the same three corners, and the quad kinds share the same four, so
    // a cell's area depends only on its shape: 0.5 or 1.
    const bool tri = kind == CellKind::triangle3 || kind == CellKind::triangle6;
    std::vector<std::pair<double, double>> xy = tri ? std::vector<std::pair<double, double>>{{0, 0}, {1, 0}, {1, 1}}
                                                    : std::vector<std::pair<double, double>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The corner count is fixed before the loop because xy grows while midside nodes are appended.
    // The modulo joins the last corner to the first, so a 6-node triangle gets nodes 3 (0.5, 0), 4
    // (1, 0.5) and 5 (0.5, 0.5), one for each edge in corner order.
    const std::size_t corners = xy.size();
    if (kind == CellKind::triangle6 || kind == CellKind::quad8 || kind == CellKind::quad9)
        for (std::size_t k = 0; k < corners; ++k)
            xy.push_back({(xy[k].first + xy[(k + 1) % corners].first) / 2, (xy[k].second + xy[(k + 1) % corners].second) / 2});
    // The centre must come last, after the four midside nodes, which makes it node 8.
    if (kind == CellKind::quad9) xy.push_back({0.5, 0.5});
    CellBlock b;
    b.kind = kind;
    b.nodes_per_cell = cell_kind_nodes(kind);
    b.source_type = "test cell";
    ImportStep step;
    // The values are interleaved, x then y for each point, so component c of point p is at
    // values[2 * p + c]; the tests below that spoil a single value count on this.
    DataArray u{"u", DataLocation::points, 2, {}};
    for (std::size_t k = 0; k < xy.size(); ++k) {
        // Points carry three coordinates even in a plane mesh, so the z of point p is at points[3
        // * p + 2].
        m.points.insert(m.points.end(), {xy[k].first, xy[k].second, 0.0});
        b.connectivity.push_back(static_cast<std::int64_t>(k));
        u.values.insert(u.values.end(), {xy[k].first + 2 * xy[k].second, 3 * xy[k].first - xy[k].second});
    }
    m.blocks.push_back(b);
    step.arrays.push_back(u);
    m.steps.push_back(step);
    return m;
}

// The first step of a mesh as nodal results, through the layer's checks,
// cut, picks and mapping.
struct Mapped {
    NodalResults results;
    std::array<FieldPick, 3> picks;
    SurfaceMesh surface;
    std::string error;  // empty when all went through
};

// Each stage needs the result of the one before, and the first failure leaves its message in error
// with the later members unfilled. The return value of map_fields is not kept, so a caller must
// check that error is empty before it reads results.
Mapped map_first_step(const ImportMesh& m)
{
    Mapped out;
    QuadCut cut;
    if (!gather_surface(m, &out.surface, &out.error)) return out;
    cut_cells(surface_cells(out.surface), out.surface.points, 1, &cut);
    // The empty options name no array, so the arrays are found by their usual names.
    if (pick_fields(m, m.steps[0], {}, &out.picks, &out.error))
        map_fields(m, out.surface, cut, m.steps[0], out.picks, &out.results, &out.error);
    return out;
}

// Shoelace formula over the corners q[0] to q[3], which index x, y pairs in xy. The sign gives the
// direction: positive for counter-clockwise. For the unit square the four edge terms are 0, 1, 1,
// 0, which gives 2 / 2 = 1. A corner listed twice in a row adds a zero term, so a quad collapsed
// to a triangle still gets its true area.
double quad_area(const std::vector<double>& xy, const int* q)
{
    double a = 0;
    for (int k = 0; k < 4; ++k) {
        const std::size_t p = static_cast<std::size_t>(q[k]), r = static_cast<std::size_t>(q[(k + 1) % 4]);
        a += xy[2 * p] * xy[2 * r + 1] - xy[2 * r] * xy[2 * p + 1];
    }
    return a / 2;
}

// What the cut of one kind must give: the number of quads, the number of nodes it adds beyond the
// mesh's own, and the area the quads cover together.
struct KindCase {
    CellKind kind;
    std::size_t quads, added;
    double area;
};

// GoogleTest finds this overload by the argument's type and names the kind in a failure instead of
// dumping the struct's bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << cell_kind_name(c.kind); }

class CutOfEveryKind : public ::testing::TestWithParam<KindCase> {};

// Each kind, listed counter-clockwise and clockwise: the quads run
// counter-clockwise, cover the cell, keep every point, and an added node
// takes the shape functions' value (u is linear: exactly its value there).
TEST_P(CutOfEveryKind, QuadsCoverTheCellCounterClockwiseAndTheAddedNodeIsInterpolated)
{
    const KindCase c = GetParam();
    for (bool clockwise : {false, true}) {
        // The mesh is built anew for each direction, since the clockwise pass rewrites its
        // connectivity.
        ImportMesh m = one_cell(c.kind);
        if (clockwise) {
            std::vector<std::int64_t>& conn = m.blocks[0].connectivity;
            // A copy is needed because conn is overwritten in place; reading from conn itself
            // would pick up entries already replaced. Only the order of the nodes changes: the
            // points and their values stay where they are.
            const std::vector<std::int64_t> ccw = conn;
            const int* mirror = cell_kind_mirror(c.kind);
            for (std::size_t k = 0; k < conn.size(); ++k) conn[k] = ccw[static_cast<std::size_t>(mirror[k])];
        }
        SurfaceMesh s;
        std::string error;
        ASSERT_TRUE(gather_surface(m, &s, &error)) << error;
        // The surface counts the cells it had to turn round, so the clockwise pass must report its
        // one cell and the other pass none.
        EXPECT_EQ(s.reversed, clockwise ? 1u : 0u);
        QuadCut cut;
        cut_cells(surface_cells(s), s.points, 1, &cut);
        ASSERT_EQ(cut.source.size(), c.quads);
        ASSERT_EQ(cut.added_element.size(), c.added);
        // Added nodes are numbered after the mesh's own points, so the coordinates are extended at
        // the end and the new pairs stay zero until the interpolation fills them. Areas taken
        // before that call would use (0, 0) for such a node.
        std::vector<double> xy = s.coords;
        xy.resize(2 * (s.points + c.added));
        interpolate_added_nodes(surface_cells(s), cut, s.points, xy.data(), 2, 2);
        double total = 0;
        std::vector<bool> used(s.points + c.added, false);
        for (std::size_t q = 0; q < c.quads; ++q) {
            // Each quad is checked by itself because the sum alone could hide a fault: one quad
            // turned over and another too large can still add up to the cell's area.
            const double a = quad_area(xy, &cut.connectivity[4 * q]);
            EXPECT_GT(a, 0) << "quad " << q << (clockwise ? " of the clockwise cell" : "");
            total += a;
            for (int k = 0; k < 4; ++k) used[static_cast<std::size_t>(cut.connectivity[4 * q + static_cast<std::size_t>(k)])] = true;
        }
        // For the 6-node triangle, the quad 0, 3, 6, 5 has area 1/6 with node 6 at (2/3, 1/3), and
        // the three quads together give 0.5.
        EXPECT_DOUBLE_EQ(total, c.area);
        for (std::size_t p = 0; p < used.size(); ++p) EXPECT_TRUE(used[p]) << "node " << p << " is in no quad";
        NodalResults r;
        std::array<FieldPick, 3> picks;
        ASSERT_TRUE(pick_fields(m, m.steps[0], {}, &picks, &error)) << error;
        ASSERT_TRUE(map_fields(m, s, cut, m.steps[0], picks, &r, &error)) << error;
        // Kinds that add no node skip this loop. The expected values use the node's interpolated
        // position: the 8-node quad's centre (0.5, 0.5) must have u = (1.5, 1), and the 6-node
        // triangle's node (2/3, 1/3) must have u = (4/3, 5/3). Thirds are not exact in binary,
        // hence the small tolerance.
        for (std::size_t a = 0; a < c.added; ++a) {
            const std::size_t n = s.points + a;
            EXPECT_NEAR(r.displacement[2 * n], xy[2 * n] + 2 * xy[2 * n + 1], 1e-15);
            EXPECT_NEAR(r.displacement[2 * n + 1], 3 * xy[2 * n] - xy[2 * n + 1], 1e-15);
        }
    }
}

// The 3-node triangle becomes one quad although it has only three nodes and none is added, so one
// of them appears twice. The 8-node quad needs a new centre node, while the 9-node quad already
// has one and gives the same four quads without it.
INSTANTIATE_TEST_SUITE_P(Kinds, CutOfEveryKind,
                         ::testing::Values(KindCase{CellKind::triangle3, 1, 0, 0.5}, KindCase{CellKind::triangle6, 3, 1, 0.5},
                                           KindCase{CellKind::quad4, 1, 0, 1.0}, KindCase{CellKind::quad8, 4, 1, 1.0},
                                           KindCase{CellKind::quad9, 4, 0, 1.0}));

// A 9-node quad is cut through its own centre node: no node is added and
// the centre keeps the file's value, even where it is not the mean.
TEST(QuadCut, NineNodeQuadKeepsItsCentreNodeAndItsValue)
{
    ImportMesh m = one_cell(CellKind::quad9);
    // The linear field would give 1.5 here, so 42 cannot come from any interpolation of the other
    // nodes.
    m.steps[0].arrays[0].values[2 * 8] = 42;  // the centre node's u x
    SurfaceMesh s;
    std::string error;
    ASSERT_TRUE(gather_surface(m, &s, &error)) << error;
    QuadCut cut;
    cut_cells(surface_cells(s), s.points, 1, &cut);
    // Every quad joins a corner, its two midside nodes and the centre 8. Corner k stands at
    // position k of quad k: corner 0 is first in 0, 4, 8, 7 and corner 3 is last in 7, 8, 6, 3.
    EXPECT_EQ(cut.connectivity, (std::vector<int>{0, 4, 8, 7, 4, 1, 5, 8, 8, 5, 2, 6, 7, 8, 6, 3}));
    NodalResults r;
    std::array<FieldPick, 3> picks;
    ASSERT_TRUE(pick_fields(m, m.steps[0], {}, &picks, &error));
    ASSERT_TRUE(map_fields(m, s, cut, m.steps[0], picks, &r, &error));
    // Entry 16 is the x value of node 8. The comparison is exact because a node of the mesh must
    // have its value copied, not computed.
    EXPECT_EQ(r.displacement[16], 42);
}

// Two quads side by side, a cell array "sigma" of 3 components: the two
// nodes they share take the mean, the others their one cell's value; the
// line cell between them has a tuple of its own in the array's order.
TEST(FieldMap, CellArraysAreAveragedOverTheCellsAtEachNode)
{
    ImportMesh m;
    m.source = "two.vtu";
    m.points = {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0};
    // The block order is what matters here: the line sits between the quads, so the quads are
    // cells 0 and 2 of the file and the line is cell 1.
    m.blocks.push_back({CellKind::quad4, 4, {0, 1, 4, 3}, "quad"});
    m.blocks.push_back({CellKind::line, 2, {1, 4}, "line"});
    m.blocks.push_back({CellKind::quad4, 4, {1, 2, 5, 4}, "quad"});
    ImportStep step;
    // Tuples follow the cells across all blocks. The 999s belong to the line and must reach no
    // node; a count that passed over the line would give them to the second quad.
    step.arrays.push_back({"sigma", DataLocation::cells, 3, {10, 20, 2, 999, 999, 999, 30, 40, 6}});
    m.steps.push_back(step);
    SurfaceMesh s;
    std::string error;
    ASSERT_TRUE(gather_surface(m, &s, &error)) << error;
    EXPECT_EQ(s.lines, 1u);
    QuadCut cut;
    cut_cells(surface_cells(s), s.points, 1, &cut);
    std::array<FieldPick, 3> picks;
    // This mesh has no displacement array, and that is no error: picking and mapping must both
    // succeed with the stress alone.
    ASSERT_TRUE(pick_fields(m, m.steps[0], {}, &picks, &error)) << error;
    EXPECT_EQ(describe_pick(FieldRole::stress, picks[1]),
              "stress: cell array 'sigma' (3 components: xx, yy, xy), averaged to the nodes over the cells at each node");
    NodalResults r;
    ASSERT_TRUE(map_fields(m, s, cut, m.steps[0], picks, &r, &error)) << error;
    // Nodes 1 and 4 are shared: xx is (10 + 30) / 2 = 20, yy is (20 + 40) / 2 = 30 and xy is (2 +
    // 6) / 2 = 4. Nodes 0 and 3 have the first quad's tuple, nodes 2 and 5 the second's.
    const double xx[6] = {10, 20, 30, 10, 20, 30}, yy[6] = {20, 30, 40, 20, 30, 40}, xy[6] = {2, 4, 6, 2, 4, 6};
    for (int n = 0; n < 6; ++n) {
        // Stress takes five numbers per node: xx, yy, xy and then the two principal values.
        EXPECT_EQ(r.stress[5 * n], xx[n]) << n;
        EXPECT_EQ(r.stress[5 * n + 1], yy[n]) << n;
        EXPECT_EQ(r.stress[5 * n + 2], xy[n]) << n;
    }
}

// One way a file can lay out a tensor. The length of tuple is also the component count given to
// the array, so it must be the full tuple, left-out components included.
struct LayoutCase {
    const char* what;
    std::vector<double> tuple;  // one tuple of the file's array
    double xx, yy, xy;          // what the viewer gets
    const char* words;          // the summary's name of the layout
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

class TensorLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TensorLayouts, ComponentsBecomeXxYyXy)
{
    const LayoutCase c = GetParam();
    ImportMesh m = one_cell(CellKind::triangle3);
    DataArray a{"stress", DataLocation::points, static_cast<int>(c.tuple.size()), {}};
    // The same tuple goes to all three points, so checking node 0 is enough, and a layout
    // recognised by zeros throughout the array has them at every point.
    for (int p = 0; p < 3; ++p) a.values.insert(a.values.end(), c.tuple.begin(), c.tuple.end());
    m.steps[0].arrays.push_back(a);
    const Mapped mapped = map_first_step(m);
    ASSERT_EQ(mapped.error, "");
    EXPECT_EQ(describe_pick(FieldRole::stress, mapped.picks[1]), std::string("stress: point array 'stress' (") +
                                                                      std::to_string(c.tuple.size()) + " components: " + c.words + ")");
    const NodalResults& r = mapped.results;
    EXPECT_EQ(r.stress[0], c.xx);
    EXPECT_EQ(r.stress[1], c.yy);
    EXPECT_EQ(r.stress[2], c.xy);
    // The principal values must come from the reordered components, not from the file's order. For
    // 1, 2, 3 they are 1.5 plus and minus sqrt(0.25 + 9), about 4.54 and -1.54.
    double first = 0, second = 0;
    principal_values(c.xx, c.yy, c.xy, first, second);
    EXPECT_EQ(r.stress[3], first);
    EXPECT_EQ(r.stress[4], second);
}

// Every tuple carries xx = 1, yy = 2, xy = 3, and the components to be left out are 7, 8 and 9, so
// a wrong index shows in the result. The last two cases both have nine components and differ only
// by the five trailing zeros: read as a 3 x 3 tensor, the padded one would give yy = 0 from its
// fifth number.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TensorLayouts,
    ::testing::Values(
        LayoutCase{"voigt3", {1, 2, 3}, 1, 2, 3, "xx, yy, xy"},
        LayoutCase{"full2", {1, 3, 3, 2}, 1, 2, 3, "2 x 2 full: xx, xy, yx, yy"},
        LayoutCase{"plane4", {1, 2, 7, 3}, 1, 2, 3, "xx, yy, zz, xy; zz left out"},
        LayoutCase{"symmetric6", {1, 2, 7, 3, 8, 9}, 1, 2, 3,
                   "xx, yy, zz, xy, yz, xz, VTK's order of a symmetric tensor; zz, yz, xz left out"},
        LayoutCase{"full3", {1, 3, 8, 3, 2, 9, 8, 9, 7}, 1, 2, 3, "3 x 3 full, row by row; zz, xz, yz left out"},
        LayoutCase{"padded2", {1, 3, 3, 2, 0, 0, 0, 0, 0}, 1, 2, 3,
                   "a 2 x 2 tensor xx, xy, yx, yy in the first 4, the other 5 zero everywhere, as DOLFINx 0.5's VTKFile writes one"}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.what); });

// The strain's xy is the tensor's in the files and the engineering shear in
// the viewer's; its principal values come from the tensor.
TEST(FieldMap, StrainXyBecomesTheEngineeringShear)
{
    ImportMesh m = one_cell(CellKind::triangle3);
    // Three components per point, with the tensor's xy = 0.5, which must come out doubled as 1.0.
    m.steps[0].arrays.push_back({"epsilon", DataLocation::points, 3, {1, 2, 0.5, 1, 2, 0.5, 1, 2, 0.5}});
    const Mapped mapped = map_first_step(m);
    ASSERT_EQ(mapped.error, "");
    const NodalResults& r = mapped.results;
    double first = 0, second = 0;
    // The tensor's 0.5 goes in, giving 1.5 plus and minus 0.707; using the doubled shear 1.0 would
    // give 1.5 plus and minus 1.118.
    principal_values(1, 2, 0.5, first, second);
    EXPECT_EQ(r.strain[2], 1.0);
    EXPECT_EQ(r.strain[3], first);
    EXPECT_EQ(r.strain[4], second);
}

// One refusal: change spoils a mesh or its options that would otherwise convert, and message is
// the complete text expected, not a part of it.
struct RefusedCase {
    const char* what;
    std::function<void(ImportMesh&, ImportOptions&)> change;
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.what; }

class Refused : public ::testing::TestWithParam<RefusedCase> {};

// What the layer refuses, each with its message; no file is written.
TEST_P(Refused, WithItsMessageAndNoFile)
{
    const RefusedCase c = GetParam();
    ScratchDir dir;
    // The unchanged 4-node quad is a mesh the layer accepts, so each refusal comes from the case's
    // own change.
    ImportMesh m = one_cell(CellKind::quad4);
    ImportOptions o;
    c.change(m, o);
    OutputSet files;
    std::string summary, error;
    EXPECT_FALSE(convert_import(m, o, "out", "qdconvert", &files, &summary, &error));
    EXPECT_EQ(error, c.message);
    // The test never commits the output set, so this checks that the conversion itself leaves
    // nothing under the output name.
    EXPECT_FALSE(std::filesystem::exists("out"));
}

// The indices follow the layouts of one_cell: points[3 * 2 + 2] is the z of point 2, and values[3]
// is the y of point 1, which is why the messages name those points. Case names become part of the
// test names, so they hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    ::testing::Values(
        RefusedCase{"points_at_two_z", [](ImportMesh& m, ImportOptions&) { m.points[3 * 2 + 2] = 0.25; },
                    "cell.vtu: expected a plane mesh (every point at one z), found z = 0 at point 0 and z = 0.25 at "
                    "point 2 (the viewer shows plane models only)"},
        RefusedCase{"solid_cells",
                    [](ImportMesh& m, ImportOptions&) { m.blocks.push_back({CellKind::solid, 4, {0, 1, 2, 3}, "VTK type 10 (vtkTetra)"}); },
                    "cell.vtu: expected triangles and quadrilaterals, found 1 VTK type 10 (vtkTetra) cells of a 3-D kind "
                    "(the viewer shows plane models only)"},
        RefusedCase{"index_past_the_points", [](ImportMesh& m, ImportOptions&) { m.blocks[0].connectivity[2] = 4; },
                    "cell.vtu: cell 0 (test cell) names point 4, expected a point from 0 to 4 - 1"},
        RefusedCase{"only_lines",
                    [](ImportMesh& m, ImportOptions&) { m.blocks[0] = {CellKind::line, 2, {0, 1, 1, 2}, "line"}; },
                    "cell.vtu: expected triangles or quadrilaterals, found only 2 line and 0 point cells"},
        RefusedCase{"array_too_short", [](ImportMesh& m, ImportOptions&) { m.steps[0].arrays[0].values.pop_back(); },
                    "cell.vtu:u: expected 4 point values of 2 components (8 numbers), found 7 numbers"},
        RefusedCase{"displacement_of_one_component",
                    [](ImportMesh& m, ImportOptions&) { m.steps[0].arrays[0] = {"u", DataLocation::points, 1, {0, 0, 0, 0}}; },
                    "cell.vtu:u: expected a displacement of 2 or 3 components, found 1 (name another array with "
                    "--displacement NAME, or --displacement none)"},
        RefusedCase{"displacement_out_of_the_plane",
                    [](ImportMesh& m, ImportOptions&) {
                        // The sixth number, at 3 * 1 + 2, is the z of point 1; the other eleven
                        // are zero, so a single value out of the plane is enough to refuse.
                        m.steps[0].arrays[0] = {"u", DataLocation::points, 3, {0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0, 0}};
                    },
                    "cell.vtu:u: expected a plane displacement (z zero everywhere), found z = 0.5 at point 1"},
        RefusedCase{"stress_of_two_components",
                    [](ImportMesh&, ImportOptions& o) {
                        // An array named in the options is taken whatever it is called, but it
                        // must still have a tensor's component count.
                        o.stress = "u";
                    },
                    "cell.vtu:u: expected a stress tensor of 3, 4, 6 or 9 components, found 2 (name another array "
                    "with --stress NAME, or --stress none)"},
        RefusedCase{"unsymmetric_tensor",
                    [](ImportMesh& m, ImportOptions&) {
                        // Nine values for the one cell, row by row: xy = 2 is the second and yx =
                        // 3 the fourth. The 1s in the last five numbers keep it from counting as a
                        // padded 2 x 2 tensor.
                        m.steps[0].arrays.push_back({"S", DataLocation::cells, 9, {1, 2, 0, 3, 1, 0, 0, 0, 1}});
                    },
                    "cell.vtu:S: expected a symmetric stress tensor, found xy = 2 and yx = 3 at cell 0"},
        RefusedCase{"named_array_missing", [](ImportMesh&, ImportOptions& o) { o.strain = "eps_total"; },
                    "cell.vtu: expected an array named 'eps_total' (--strain), found u (point, 2)"},
        RefusedCase{"two_candidates",
                    [](ImportMesh& m, ImportOptions&) { m.steps[0].arrays.push_back({"U", DataLocation::cells, 2, {0, 0}}); },
                    "cell.vtu: expected one array for the displacement, found point array 'u' and cell array 'U' "
                    "(choose one with --displacement NAME)"},
        RefusedCase{"not_finite",
                    [](ImportMesh& m, ImportOptions&) { m.steps[0].arrays[0].values[3] = std::nan(""); },
                    "cell.vtu:u: expected finite values, found nan at point 1"},
        RefusedCase{"step_past_the_series", [](ImportMesh&, ImportOptions& o) { o.step = 2; },
                    "cell.vtu: expected a step from 1 to 1 (--step), found --step 2 (the file holds one step)"},
        RefusedCase{"output_is_the_file_read", [](ImportMesh& m, ImportOptions&) { m.source = "out"; },
                    "out: expected an output name other than the file read, found out (give one with -o NAME)"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.what); });

// A whole conversion of one 6-node triangle: the exact input and post
// files, and the summary.
TEST(ImportConvert, WritesTheViewersFilesAndSaysWhatBecameWhat)
{
    ScratchDir dir;
    ImportMesh m = one_cell(CellKind::triangle6);
    m.steps[0].has_time = true;
    m.steps[0].time = 0.5;
    OutputSet files;
    std::string summary, error;
    ASSERT_TRUE(convert_import(m, {}, "tri", "qdconvert", &files, &summary, &error)) << error;
    // The output must be committed before the files can be read back below.
    ASSERT_TRUE(files.commit_all(&error)) << error;
    EXPECT_EQ(summary,
              "qdconvert: cell.vtu (test mesh): 6 points (nodes 0 to 5) and 1 added inside cells (nodes 6 to 6), 1 surface "
              "cell as 3 viewer elements\n"
              "qdconvert: 1 6-node triangle cell: each cut into 3 quads through its midside nodes and a node added "
              "inside, valued by the cell's shape functions\n"
              "qdconvert: displacement: point array 'u' (2 components: x, y)\n"
              "qdconvert: stress: no array of a usual name (--stress NAME chooses one): written as zeros\n"
              "qdconvert: strain: no array of a usual name (--strain NAME chooses one): written as zeros\n"
              "qdconvert: principal stresses and strains computed from the tensors' xx, yy, xy\n"
              "qdconvert: supports and loads are not in these files: the input file lists none; one material 0 with "
              "modulus, Poisson's ratio and density 0; plane theory 1 (plane stress)\n"
              "qdconvert: step 1 of 1, time 0.5: wrote tri and tri.oqd\n");
    // The counts line gives 3 elements, 7 nodes, 1 material, 0 modes and plane theory 1. Node 6 is
    // the added one, at (2/3, 1/3), written with enough digits to read back as the same double.
    // Lists without entries still need their closing -1.
    EXPECT_EQ(read_file("tri"),
              "test mesh cell.vtu: the mesh (no supports or loads in the file)\n"
              "3 7 1 0 1\n"
              "materials: number, Emod, nu, density\n"
              "0 0 0 0\n"
              "connectivity: element, four nodes counter-clockwise, material\n"
              "0 0 3 6 5 0\n"
              "1 3 1 4 6 0\n"
              "2 5 6 4 2 0\n"
              "coordinates: node, x, y\n"
              "0 0 0\n1 1 0\n2 1 1\n3 0.5 0\n4 1 0.5\n5 0.5 0.5\n6 0.6666666666666666 0.3333333333333333\n"
              "prescribed x displacements: node, value (ends with -1)\n-1\n"
              "prescribed y displacements: node, value (ends with -1)\n-1\n"
              "forces: node, force x, force y (ends with -1)\n-1\n"
              "nodal stresses: node, xx, yy, xy (ends with -1)\n-1\n");
    const std::string post = read_file("tri.oqd");
    EXPECT_EQ(post.substr(0, post.find('\n')), "cell.vtu: step 1 of 1, t = 0.5");
    // The x displacement is x + 2y: node 2 at (1, 1) has 3, node 5 at (0.5, 0.5) has 1.5, and the
    // added node 6 has 2/3 + 2/3 = 4/3.
    EXPECT_NE(post.find("x displacements: node, value (ends with -1)\n0 0\n1 1\n2 3\n3 0.5\n4 2\n5 1.5\n6 1.3333333333333333\n-1\n"),
              std::string::npos)
        << post;
    // Deformed coordinates are position plus displacement, unscaled: node 1 is (1, 0) + (1, 3) =
    // (2, 3) and node 2 is (1, 1) + (3, 2) = (4, 3).
    EXPECT_NE(post.find("deformed coordinates: node, x, y\n0 0 0\n1 2 3\n2 4 3\n"), std::string::npos) << post;
}

// --all-steps: a post file per step named as modes are, the counts line's
// mode count the number of steps, each title its step and time.
TEST(ImportConvert, AllStepsGiveOnePostFilePerStepNamedAsModes)
{
    ScratchDir dir;
    ImportMesh m = one_cell(CellKind::quad4);
    // Steps 2 and 3 copy the first step's arrays and get times equal to their numbers, so a title
    // with the wrong step or time is noticed.
    for (int k = 2; k <= 3; ++k) {
        ImportStep s = m.steps[0];
        s.time = k;
        s.has_time = true;
        m.steps.push_back(s);
    }
    ImportOptions o;
    o.all_steps = true;
    OutputSet files;
    std::string summary, error;
    ASSERT_TRUE(convert_import(m, o, "series", "qdconvert", &files, &summary, &error)) << error;
    ASSERT_TRUE(files.commit_all(&error)) << error;
    EXPECT_NE(summary.find("qdconvert: series.mod-2.oqd: step 2 of 3, time 2\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("qdconvert: 3 steps: wrote series and series.mod-1.oqd to series.mod-3.oqd (give teldra "
                           "series and the step's number when it asks for the mode)\n"),
              std::string::npos)
        << summary;
    // The title line is skipped and the next ten characters are the counts line with its newline;
    // its fourth number is 3, where a conversion of one step writes 0.
    EXPECT_EQ(read_file("series").substr(read_file("series").find('\n') + 1, 10), "1 4 1 3 1\n");
    EXPECT_EQ(read_file("series.mod-3.oqd").substr(0, 39), "cell.vtu: step 3 of 3, t = 3\n1 4 1 3 1\n");
    // With all steps written, the post name of a single-step conversion must stay unused.
    EXPECT_FALSE(std::filesystem::exists("series.oqd"));
}

// The table knows a format by its extension and first bytes, by its first
// bytes under another extension, and names what it found otherwise.
TEST(FormatTable, KnowsFormatsByExtensionAndFirstBytes)
{
    ScratchDir dir;
    write_file("a.vtu", "<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\" version=\"1.0\">");
    // The extension says nothing here, so the format comes from the root element alone, with its
    // type in single quotes.
    write_file("a.txt", "<VTKFile type='Collection' version=\"1.0\">");
    write_file("legacy.dat", "# vtk DataFile Version 3.0\n");
    // A deck may open with a comment line, so the first bytes need not be a keyword.
    write_file("job.inp", "** a deck\n*NODE\n");
    write_file("empty.vtu", "");
    write_file("other.vtu", "solid cube\n");
    // The literal is split because a hex escape takes every hex digit that follows it, and the E
    // of ELF is one.
    write_file("other.bin", "\x7f" "ELF");
    std::string error;
    EXPECT_STREQ(find_import_format("a.vtu", &error)->name, "VTK XML unstructured grid");
    EXPECT_STREQ(find_import_format("a.txt", &error)->name, "VTK collection");
    EXPECT_STREQ(find_import_format("legacy.dat", &error)->name, "legacy VTK unstructured grid");
    EXPECT_STREQ(find_import_format("job.inp", &error)->name, "CalculiX deck and results");
    EXPECT_EQ(find_import_format("empty.vtu", &error), nullptr);
    EXPECT_EQ(error, "empty.vtu: expected a VTK XML unstructured grid (as its extension says), found an empty file");
    EXPECT_EQ(find_import_format("other.vtu", &error), nullptr);
    EXPECT_EQ(error, "other.vtu: expected a VTK XML unstructured grid (as its extension says), found first bytes that "
                     "none of the formats read begins with");
    // A file that cannot be read gets its own message, although its extension names a known
    // format.
    EXPECT_EQ(find_import_format("missing.vtu", &error), nullptr);
    EXPECT_EQ(error, "missing.vtu: expected a readable file, found none");
    EXPECT_EQ(find_import_format("other.bin", &error), nullptr);
    // Only the first 30 characters are compared, so the test does not depend on the formats listed
    // after them.
    EXPECT_EQ(error.substr(0, 30), "other.bin: expected one of VTK");
    // The extension is dropped whatever its letter case, and a dot in a folder name is not one:
    // cutting at the last dot of dir.v1/run would leave only dir.
    EXPECT_EQ(default_output("dir.v1/run.PVD"), "dir.v1/run");
    EXPECT_EQ(default_output("dir.v1/run"), "dir.v1/run");
}

}  // namespace
