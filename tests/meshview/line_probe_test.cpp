// Values along a line: point location, the inverse bilinear map, gaps, the
// CSV text and the unprojection of a click onto the model's plane.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "meshview/line_probe.h"

namespace {

// A grid mesh of nx x ny quads over [0, nx] x [0, ny], corners counter-clockwise;
// `jitter` moves the inner nodes so that no quad is a parallelogram.
struct grid_mesh {
    int nx, ny;
    std::vector<double> xy;
    std::vector<int> conn;
    int node(int i, int j) const { return j * (nx + 1) + i; }
    grid_mesh(int nx_, int ny_, double jitter = 0.0) : nx(nx_), ny(ny_)
    {
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) {
                const bool inner = i > 0 && i < nx && j > 0 && j < ny;
                xy.push_back(i + (inner ? jitter * std::sin(3.0 * i + 7.0 * j) : 0.0));
                xy.push_back(j + (inner ? jitter * std::cos(5.0 * i + 2.0 * j) : 0.0));
            }
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                conn.insert(conn.end(), {node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)});
    }
    int nodes() const { return (nx + 1) * (ny + 1); }
    int elements() const { return static_cast<int>(conn.size() / 4); }
    std::vector<line_sample> sample(const line_segment& line, int points, element_grid& g) const
    {
        build_element_grid(conn.data(), elements(), nodes(), xy.data(), g);
        return sample_line(g, conn.data(), nodes(), line, points);
    }
};

}  // namespace

TEST(LineProbe, LinearFieldComesBackExactOnDistortedQuads)
{
    const grid_mesh m(6, 4, 0.3);
    auto field = [](double x, double y) { return 2.0 + 3.0 * x - 5.0 * y; };
    std::vector<double> values;
    for (int n = 0; n < m.nodes(); ++n) values.push_back(field(m.xy[2 * n], m.xy[2 * n + 1]));
    element_grid g;
    for (const line_segment& line : {line_segment{0.1, 0.2, 5.9, 3.7}, line_segment{6.0, 0.0, 0.0, 4.0},
                                     line_segment{0.0, 2.5, 6.0, 2.5}}) {
        const std::vector<line_sample> s = m.sample(line, 200, g);
        ASSERT_EQ(s.size(), 200u);
        EXPECT_DOUBLE_EQ(s.front().x, line.x0);
        EXPECT_DOUBLE_EQ(s.back().y, line.y1);
        EXPECT_NEAR(s.back().distance, std::hypot(line.x1 - line.x0, line.y1 - line.y0), 1e-12);
        for (const line_sample& p : s) {
            ASSERT_GE(p.element, 0) << "x " << p.x << " y " << p.y;
            EXPECT_NEAR(sample_value(p, values.data(), 1), field(p.x, p.y), 1e-12) << "x " << p.x << " y " << p.y;
        }
    }
}

TEST(LineProbe, GridFindsTheSameElementAsATestOfEveryElement)
{
    const grid_mesh m(20, 12, 0.35);
    element_grid g;
    build_element_grid(m.conn.data(), m.elements(), m.nodes(), m.xy.data(), g);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> ux(-1.0, 21.0), uy(-1.0, 13.0);
    int inside = 0;
    for (int k = 0; k < 3000; ++k) {
        const double px = ux(rng), py = uy(rng);
        int expected = -1;
        for (int e = 0; e < m.elements() && expected < 0; ++e) {
            double cx[4], cy[4], xi, eta;
            for (int j = 0; j < 4; ++j) cx[j] = m.xy[2 * m.conn[4 * e + j]], cy[j] = m.xy[2 * m.conn[4 * e + j] + 1];
            if (inverse_bilinear(cx, cy, px, py, xi, eta)) expected = e;
        }
        line_sample where;
        locate_point(g, m.conn.data(), m.nodes(), px, py, where);
        EXPECT_EQ(where.element, expected) << "x " << px << " y " << py;
        inside += expected >= 0;
    }
    EXPECT_GT(inside, 2000);  // most points fell on the mesh, some off it
    EXPECT_LT(inside, 3000);
}

TEST(LineProbe, LineThroughAHoleHasGapsWhereItIsOutside)
{
    // 3 x 3 unit squares without the middle one: elements 0-3 and 5-8 of the grid.
    grid_mesh m(3, 3);
    m.conn.erase(m.conn.begin() + 16, m.conn.begin() + 20);
    std::vector<double> values;
    for (int n = 0; n < m.nodes(); ++n) values.push_back(m.xy[2 * n]);  // the field x
    element_grid g;
    const std::vector<line_sample> s = m.sample({-0.5, 1.5, 3.5, 1.5}, 9, g);
    // x = -0.5 0 0.5 1 1.5 2 2.5 3 3.5: outside, the left element (number 3), the hole, the right one (4).
    const int expected[9] = {-1, 3, 3, 3, -1, 4, 4, 4, -1};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(s[i].element, expected[i]) << "point " << i;
        if (expected[i] >= 0) EXPECT_DOUBLE_EQ(sample_value(s[i], values.data(), 1), s[i].x);
        else EXPECT_TRUE(std::isnan(sample_value(s[i], values.data(), 1)));
    }
    EXPECT_TRUE(line_meets_mesh(s));
    EXPECT_FALSE(line_meets_mesh(m.sample({-2.0, -1.0, 5.0, -0.5}, 50, g)));
    EXPECT_FALSE(line_meets_mesh(m.sample({1.2, 1.2, 1.8, 1.7}, 20, g)));  // inside the hole
}

TEST(LineProbe, LineAlongAnEdgeAndThroughANode)
{
    const grid_mesh m(2, 2);
    // Values that no plane fits: continuity across edges comes from the shared nodes.
    std::vector<double> values;
    for (int n = 0; n < m.nodes(); ++n) values.push_back(n * n * 0.5 - 3.0 * (n % 3));
    element_grid g;
    // Along the shared edge x = 1 of elements 0 and 1, node 1 to node 4 to node 7.
    const std::vector<line_sample> edge = m.sample({1.0, 0.0, 1.0, 2.0}, 9, g);
    for (const line_sample& p : edge) {
        ASSERT_GE(p.element, 0);
        const double t = p.y <= 1.0 ? p.y : p.y - 1.0;
        const double a = p.y <= 1.0 ? values[1] : values[4], b = p.y <= 1.0 ? values[4] : values[7];
        EXPECT_NEAR(sample_value(p, values.data(), 1), (1 - t) * a + t * b, 1e-12) << "y " << p.y;
    }
    EXPECT_EQ(edge[0].element, 0);  // the lowest element that holds a point on an edge
    // Diagonally through the middle node 4: its own value there, whichever element holds it.
    const std::vector<line_sample> diagonal = m.sample({0.0, 0.0, 2.0, 2.0}, 3, g);
    EXPECT_EQ(diagonal[1].element, 0);
    EXPECT_DOUBLE_EQ(sample_value(diagonal[1], values.data(), 1), values[4]);
    EXPECT_DOUBLE_EQ(sample_value(diagonal[2], values.data(), 1), values[8]);
}

TEST(LineProbe, CsvNamesTheColumnsAndLeavesGapsEmpty)
{
    // One element [0, 2] x [0, 1]; strain xx = x, stress xy = -y, displacement y = 0.5.
    const std::vector<double> xy = {0, 0, 2, 0, 2, 1, 0, 1};
    const std::vector<int> conn = {0, 1, 2, 3};
    std::vector<double> strain(20), stress(20), disp(8);
    for (int n = 0; n < 4; ++n) strain[5 * n] = xy[2 * n], stress[5 * n + 2] = -xy[2 * n + 1], disp[2 * n + 1] = 0.5;
    element_grid g;
    build_element_grid(conn.data(), 1, 4, xy.data(), g);
    const std::vector<line_sample> s = sample_line(g, conn.data(), 4, {0.5, 1.0 / 3.0, 3.5, 1.0 / 3.0}, 3);
    EXPECT_EQ(line_csv(s, strain.data(), stress.data(), disp.data()),
              "distance,x,y,element,strain_xx,strain_yy,strain_xy,strain_I,strain_II,"
              "stress_xx,stress_yy,stress_xy,stress_I,stress_II,disp_x,disp_y\n"
              "0,0.5,0.333333333,0,0.5,0,0,0,0,0,0,-0.333333333,0,0,0,0.5\n"
              "1.5,2,0.333333333,0,2,0,0,0,0,0,0,-0.333333333,0,0,0,0.5\n"
              "3,3.5,0.333333333,,,,,,,,,,,,,\n");
}

TEST(LineProbe, BrokenConnectivityIsLeftOut)
{
    const std::vector<double> xy = {0, 0, 1, 0, 1, 1, 0, 1};
    const std::vector<int> conn = {0, 1, 2, 3, 0, 1, 9, 3};  // element 1 names a node that does not exist
    element_grid g;
    build_element_grid(conn.data(), 2, 4, xy.data(), g);
    line_sample where;
    EXPECT_TRUE(locate_point(g, conn.data(), 4, 0.5, 0.5, where));
    EXPECT_EQ(where.element, 0);
    build_element_grid(conn.data() + 4, 1, 4, xy.data(), g);  // nothing to locate in
    EXPECT_FALSE(locate_point(g, conn.data() + 4, 4, 0.5, 0.5, where));
}

TEST(LineProbe, UnprojectedClickLandsWhereItWasProjected)
{
    // A tilted perspective view as the mesh window loads it: frustum -a..a, -1..1, 2..1000,
    // then translate (0.5, -0.3, -12) and rotations of 30, -20 and 15 degrees about x, y, z.
    view_matrices m;
    const double a = 400.0 / 300.0, n = 2.0, f = 1000.0;
    const double proj[16] = {n / a, 0, 0, 0, 0, n, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    std::copy(proj, proj + 16, m.projection);
    auto rot = [](int axis, double deg, double (&r)[9]) {
        const double c = std::cos(deg * M_PI / 180), s = std::sin(deg * M_PI / 180);
        const int i = (axis + 1) % 3, j = (axis + 2) % 3;
        for (double& v : r) v = 0;
        r[axis * 3 + axis] = 1, r[i * 3 + i] = c, r[j * 3 + j] = c, r[j * 3 + i] = s, r[i * 3 + j] = -s;
    };
    double rx[9], ry[9], rz[9], t[9], r[9];
    rot(0, 30, rx), rot(1, -20, ry), rot(2, 15, rz);
    auto mul = [](const double (&p)[9], const double (&q)[9], double (&out)[9]) {
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) {
                out[i * 3 + k] = 0;
                for (int j = 0; j < 3; ++j) out[i * 3 + k] += p[i * 3 + j] * q[j * 3 + k];
            }
    };
    mul(rx, ry, t), mul(t, rz, r);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) m.modelview[4 * k + i] = r[i * 3 + k];  // column-major
    m.modelview[12] = 0.5, m.modelview[13] = -0.3, m.modelview[14] = -12.0, m.modelview[15] = 1.0;
    m.viewport[2] = 400, m.viewport[3] = 300;
    m.valid = true;
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {2.5, -1.25}, {-3, 4}}) {
        const screen_point p = project_point(m, x, y, 0.0);
        ASSERT_TRUE(p.visible);
        double ux = 0, uy = 0;
        ASSERT_TRUE(unproject_to_plane(m, p.x, p.y, ux, uy));
        EXPECT_NEAR(ux, x, 1e-9);
        EXPECT_NEAR(uy, y, 1e-9);
    }
    // Seen edge-on (turned 90 degrees about y), the plane is a line: no point under a pixel.
    rot(1, 90, ry);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) m.modelview[4 * k + i] = ry[i * 3 + k];
    double ux = 0, uy = 0;
    EXPECT_FALSE(unproject_to_plane(m, 123.5, 77.5, ux, uy));
}
