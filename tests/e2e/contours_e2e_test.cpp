// Contour lines ("C") on a plate whose strain xx grows linearly from left to
// right: straight vertical lines at the columns of the band boundaries, in
// both projections, moved by an edited qdview.dat, and none where the mesh
// shows no result colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/plate_view.h"

namespace {

using namespace e2e;

PlateSpec stretch_spec()
{
    PlateSpec spec;
    spec.nx = 7;  // band boundaries at eighths of the length never meet the element columns at sevenths
    spec.ny = 5;
    spec.linear_xx = true;
    return spec;
}

// Boundaries 1 to 7 of a component with these extremes, as the colour scale computes them.
std::vector<double> inner_boundaries(double lo, double hi)
{
    const double width = (hi - lo + 1.0e-20) * 0.125;
    std::vector<double> b;
    double bound = lo;
    for (int k = 1; k <= 7; ++k) b.push_back(bound += width);
    return b;
}

// x on the coordinates xy where xx of a five-value nodal result, linear over
// each element edge along the bottom row, equals each level inside its range
// (levels outside it have no line).
std::vector<double> line_xs(const Model& m, const std::vector<double>& xy, const std::vector<double>& result,
                            const std::vector<double>& levels)
{
    std::vector<double> xs;
    for (double level : levels)
        for (int i = 0; i < m.spec.nx; ++i) {
            const double a = result[5 * i], b = result[5 * (i + 1)];
            if (!(a <= level && level < b)) continue;
            const double t = (level - a) / (b - a);
            xs.push_back(xy[2 * i] + t * (xy[2 * (i + 1)] - xy[2 * i]));
        }
    return xs;
}

// Smallest and largest xx of a five-value nodal result.
std::pair<double, double> xx_range(const std::vector<double>& result)
{
    double lo = 1e20, hi = -1e20;
    for (std::size_t i = 0; i < result.size(); i += 5) lo = std::min(lo, result[i]), hi = std::max(hi, result[i]);
    return {lo, hi};
}

// `with` is `without` plus one-pixel black vertical lines at the model x
// values `xs` (as they reach the projection), unbroken across the plate: every
// pixel row between the outline rows has exactly one new black pixel at each
// line's column (within one pixel of it), and every pixel that differs is
// black and at such a column.
void expect_lines(const Image& without, const Image& with, const Model& m, const View& v,
                  const std::vector<double>& xs, const std::string& what)
{
    ASSERT_FALSE(without.empty()) << what;
    ASSERT_FALSE(with.empty()) << what;
    ASSERT_EQ(without.width, with.width) << what;
    std::vector<int> cols;
    for (double x : xs) cols.push_back(project(v, x, 2.5).col);
    // Every pixel row of the plate, except those within two pixels of a row of element outlines.
    std::vector<int> rows;
    const int top = project(v, 0.0, m.spec.height).row, bottom = project(v, 0.0, 0.0).row;
    for (int row = top; row <= bottom; ++row) {
        bool near_outline = false;
        for (int j = 0; j <= m.spec.ny; ++j)
            near_outline = near_outline || std::abs(row - project(v, 0.0, m.spec.height * j / m.spec.ny).row) <= 2;
        if (!near_outline) rows.push_back(row);
    }
    ASSERT_GT(rows.size(), 50u) << what;
    for (std::size_t k = 0; k < cols.size(); ++k)
        for (int row : rows) {
            int blacks = 0;
            for (int c = cols[k] - 1; c <= cols[k] + 1; ++c)
                blacks += with.at(c, row) == black && without.at(c, row) != black ? 1 : 0;
            EXPECT_EQ(blacks, 1) << what << ": line " << k << " at column " << cols[k] << ", row " << row;
            EXPECT_NE(without.at(cols[k], row), black) << what << ": line " << k << " row " << row;
        }
    int stray = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            if (with.at(x, y) == without.at(x, y)) continue;
            bool on_line = with.at(x, y) == black;
            bool near_col = false;
            for (int c : cols) near_col = near_col || (x >= c - 1 && x <= c + 1);
            if (!(on_line && near_col) && stray++ == 0) first_x = x, first_y = y;
        }
    EXPECT_EQ(stray, 0) << what << ": first stray pixel at " << first_x << "," << first_y;
}

// Rewrites the strain xx row of qdview.dat with new extremes.
bool edit_strain_xx(Session& s, double lo, double hi)
{
    std::string text = s.read_file("qdview.dat");
    const std::size_t at = text.find("strain xx");
    if (at == std::string::npos) return false;
    const std::size_t end = text.find('\n', at);
    int node_lo = 0, node_hi = 0;
    if (std::sscanf(text.c_str() + at, "strain xx %d %d", &node_lo, &node_hi) != 2) return false;
    char row[128];
    std::snprintf(row, sizeof row, "strain xx            %5d     %5d   %14.6e %14.6e", node_lo, node_hi, lo, hi);
    text.replace(at, end - at, row);
    return s.write_file("qdview.dat", text);
}

}  // namespace

// Straight lines at the computed columns in perspective and orthographic mode;
// "C" twice gives back the picture byte for byte; an edited qdview.dat re-read
// with "h" moves the lines to its boundaries.
TEST(Contours, StraightLinesAtTheBandBoundariesOfALinearField)
{
    const Model m(stretch_spec());
    MeshRun run;
    ASSERT_TRUE(run.start({{m.spec, "stretch"}}, "stretch")) << run.s.error() << run.s.output();
    const auto [lo, hi] = xx_range(m.res.strain);
    const std::vector<double> xs = line_xs(m, m.after, m.res.strain, inner_boundaries(lo, hi));
    ASSERT_EQ(xs.size(), 7u);
    View v = start_view(m);

    const Image plain = run.capture();
    const std::string plain_file = run.s.read_file("Screen.tga");
    const Image lines = run.capture({"C"});
    expect_lines(plain, lines, m, v, xs, "perspective");
    run.capture({"C"});
    EXPECT_TRUE(run.s.read_file("Screen.tga") == plain_file) << "the second C gives back the picture";

    // Strain xx extremes 0 .. 1.5 x the largest value: boundaries 1 to 5 inside the plate, 6 and 7 beyond it.
    ASSERT_TRUE(edit_strain_xx(run.s, 0.0, 1.5 * hi));
    const Image edited = run.capture({"h"});
    const std::vector<double> moved = line_xs(m, m.after, m.res.strain, inner_boundaries(0.0, 1.5 * hi));
    ASSERT_EQ(moved.size(), 5u);
    expect_lines(edited, run.capture({"C"}), m, v, moved, "after h with an edited qdview.dat");

    // Orthographic: the box of the load, the model at the origin.
    v.perspective = false;
    v.pos_x = v.pos_y = 0.0;
    const Image ortho = run.capture({"C", "p"});
    expect_lines(ortho, run.capture({"C"}), m, v, moved, "orthographic");

    // Turned 30 degrees about the y axis by a right-button drag of 60 pixels:
    // every x shrinks by cos 30 degrees, and the lines must show through the
    // slanted depth of the plate without a gap.
    run.capture({"C"});
    ASSERT_TRUE(run.s.drag(run.mesh, 100, 150, 160, 150, 3));
    const Image turned = run.capture();
    std::vector<double> turned_xs;
    for (double x : moved) turned_xs.push_back(x * std::cos(30.0 * 3.14159265358979323846 / 180.0));
    expect_lines(turned, run.capture({"C"}), m, v, turned_xs, "orthographic, turned about y");

    run.s.key(run.mesh, "Escape");
    EXPECT_EQ(run.s.wait_exit(), 0);
}

// No lines where the mesh shows no result colours: a highlight, lit mode, and
// the deformed mesh under the plain undeformed one.
TEST(Contours, NoLinesOnHighlightsLitModeOrUnderThePlainMesh)
{
    const Model m(stretch_spec());
    MeshRun run;
    ASSERT_TRUE(run.start({{m.spec, "stretch"}}, "stretch")) << run.s.error() << run.s.output();
    struct no_line_case {
        std::vector<std::string> keys;  // into the state, contour lines off
        const char* answer;             // console answer to a prompt, or null
        const char* what;
    };
    const std::vector<no_line_case> cases = {
        {{"e"}, "3\n", "element highlight"},
        {{"1", "r"}, nullptr, "lit mode"},
        {{"r", "b"}, nullptr, "both meshes: the plain undeformed one covers the deformed one"},
    };
    for (const no_line_case& c : cases) {
        for (const std::string& k : c.keys) run.s.key(run.mesh, k);
        if (c.answer) {
            ASSERT_TRUE(run.s.wait_for_output("number?\n", 10s)) << c.what;
            run.s.send(c.answer);
        }
        const Image off = run.capture();
        const std::string off_file = run.s.read_file("Screen.tga");
        run.capture({"C"});
        EXPECT_TRUE(run.s.read_file("Screen.tga") == off_file) << c.what;
        run.capture({"C"});
        ASSERT_FALSE(off.empty()) << c.what;
    }
    // The same state with the undeformed mesh off again shows the lines.
    const Image off = run.capture({"b"});
    const Image on = run.capture({"C"});
    EXPECT_NE(on.rgb, off.rgb) << "lines on the deformed mesh alone";

    run.s.key(run.mesh, "Escape");
    EXPECT_EQ(run.s.wait_exit(), 0);
}

// Without a post file the undeformed mesh carries the colours of stress xx and
// gets its lines; under strain xx it is plain and has none.
TEST(Contours, UndeformedMeshWithoutAPostFile)
{
    PlateSpec spec = stretch_spec();
    spec.write_post = false;
    spec.input_stresses = true;
    Model m(spec);
    m.after = m.mesh.coords;  // the view is framed on the undeformed mesh
    m.derive_view();
    MeshRun run;
    ASSERT_TRUE(run.start({{m.spec, "stretch"}}, "stretch")) << run.s.error() << run.s.output();
    const auto [lo, hi] = xx_range(m.res.stress);
    const std::vector<double> xs = line_xs(m, m.mesh.coords, m.res.stress, inner_boundaries(lo, hi));
    ASSERT_EQ(xs.size(), 7u);
    const Image plain = run.capture({"exclam"});
    expect_lines(plain, run.capture({"C"}), m, start_view(m), xs, "stress xx on the undeformed mesh");

    run.capture({"1"});
    const std::string strain_file = run.s.read_file("Screen.tga");
    run.capture({"C"});
    EXPECT_TRUE(run.s.read_file("Screen.tga") == strain_file) << "plain undeformed mesh under strain xx";

    run.s.key(run.mesh, "Escape");
    EXPECT_EQ(run.s.wait_exit(), 0);
}
