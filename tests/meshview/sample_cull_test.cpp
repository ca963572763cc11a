// Which fill triangles can colour a pixel: the ones left out must be exactly
// those whose bounding box holds no pixel centre of the viewport.
#include "meshview/sample_cull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "model/model_store.h"

namespace {

// Nodes at window pixels of a 10 x 10 viewport, through a projection that
// maps model x and y straight to pixels; a node not plain lies behind the eye.
screen_nodes window_nodes(const std::vector<std::pair<float, float>>& at, std::vector<unsigned char> plain = {})
{
    std::vector<float> xy;
    for (const auto& [x, y] : at) xy.insert(xy.end(), {x, y});
    const double to_pixels[16] = {0.2, 0, 0, 0, 0, 0.2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    screen_nodes s;
    project_nodes(xy.data(), static_cast<int>(at.size()), to_pixels, 10, 10, s);
    if (!plain.empty()) {
        std::vector<float> behind(xy);
        screen_nodes b;
        const double flipped[16] = {0.2, 0, 0, 0, 0, 0.2, 0, 0, 0, 0, 1, 0, -1, -1, 0, -1};
        project_nodes(behind.data(), static_cast<int>(at.size()), flipped, 10, 10, b);
        for (std::size_t i = 0; i < plain.size(); ++i)
            if (!plain[i]) {
                s.first_x[i] = b.first_x[i], s.last_x[i] = b.last_x[i];
                s.first_y[i] = b.first_y[i], s.last_y[i] = b.last_y[i];
            }
    }
    return s;
}

TEST(SampleCull, TrianglesWithoutAPixelCentreAreLeftOutAndTheRestKeepTheirRuns)
{
    struct triangle_case {
        const char* what;
        std::vector<std::pair<float, float>> corners;
        std::vector<unsigned char> plain;
        bool kept;
    };
    const triangle_case cases[] = {
        {"between centres in x", {{2.6f, 2.0f}, {2.9f, 2.0f}, {2.7f, 3.0f}}, {}, false},
        {"between centres in y", {{2.0f, 4.55f}, {3.0f, 4.6f}, {2.0f, 5.4f}}, {}, false},
        {"over a centre", {{2.4f, 2.4f}, {2.7f, 2.4f}, {2.4f, 2.7f}}, {}, true},
        {"just short of a centre, within the margin", {{2.51f, 2.0f}, {2.9f, 2.0f}, {2.6f, 3.0f}}, {}, true},
        {"right of the viewport", {{10.6f, 2.0f}, {12.0f, 2.0f}, {11.0f, 3.0f}}, {}, false},
        {"below the viewport", {{2.0f, -3.0f}, {3.0f, -3.0f}, {2.0f, -0.6f}}, {}, false},
        {"large, reaching into the viewport", {{-50.0f, -50.0f}, {0.6f, -50.0f}, {-50.0f, 0.6f}}, {}, true},
        {"a corner behind the eye", {{2.6f, 2.0f}, {2.9f, 2.0f}, {2.7f, 3.0f}}, {1, 0, 1}, true},
    };
    for (const triangle_case& c : cases) {
        const screen_nodes s = window_nodes(c.corners, c.plain);
        std::vector<unsigned> kept;
        std::vector<colour_run> runs;
        covering_triangles({0, 1, 2}, {{0, 1, 3}}, s, kept, runs);
        EXPECT_EQ(kept.size(), c.kept ? 3u : 0u) << c.what;
        EXPECT_EQ(runs.size(), c.kept ? 1u : 0u) << c.what;
    }

    // Three runs of two triangles; the middle run loses everything, the last its first triangle.
    const screen_nodes s = window_nodes({{2.4f, 2.4f}, {2.7f, 2.4f}, {2.4f, 2.7f}, {2.6f, 2.0f}, {2.9f, 2.0f},
                                         {2.7f, 3.0f}});
    const std::vector<unsigned> triangles = {0, 1, 2, 0, 2, 1, 3, 4, 5, 5, 4, 3, 3, 4, 5, 2, 1, 0};
    std::vector<unsigned> kept;
    std::vector<colour_run> runs;
    covering_triangles(triangles, {{0, 2, 1}, {2, 2, 5}, {4, 2, 7}}, s, kept, runs);
    EXPECT_EQ(kept, (std::vector<unsigned>{0, 1, 2, 0, 2, 1, 2, 1, 0}));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, 0);
    EXPECT_EQ(runs[0].count, 2);
    EXPECT_EQ(runs[0].band, 1);
    EXPECT_EQ(runs[1].first, 2);
    EXPECT_EQ(runs[1].count, 1);
    EXPECT_EQ(runs[1].band, 7);
}

TEST(SampleCull, ProjectionGivesEachNodeItsPixelCentresAndMarksPointsGlWouldClip)
{
    // x and y scaled by one half into a 320 x 200 viewport: model (0, 0) lands on pixel
    // corner (160, 100), model (1, -1) on (240, 50), model (0.0031, 0) just right of the corner.
    double m[16] = {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float xy[] = {0.0f, 0.0f, 1.0f, -1.0f, 0.0031f, 0.0f};
    screen_nodes s;
    project_nodes(xy, 3, m, 320, 200, s);
    EXPECT_EQ(s.first_x[0], 160);  // centre 160.5 is the first right of 160
    EXPECT_EQ(s.last_x[0], 159);   // centre 159.5 the last left of it
    EXPECT_EQ(s.first_y[0], 100);
    EXPECT_EQ(s.last_y[1], 49);
    EXPECT_EQ(s.first_x[1], 240);
    EXPECT_EQ(s.first_x[2], 160);  // 160.248: centre 160.5 still right of it
    m[15] = -1.0;                  // w below zero: behind the eye
    project_nodes(xy, 3, m, 320, 200, s);
    EXPECT_EQ(s.first_x[0], 0);
    EXPECT_EQ(s.last_x[0], 319);
    EXPECT_EQ(s.last_y[0], 199);
    m[15] = 1.0, m[14] = 2.0;  // z beyond the far plane
    project_nodes(xy, 3, m, 320, 200, s);
    EXPECT_EQ(s.first_y[1], 0);
    EXPECT_EQ(s.last_x[1], 319);
}

// The shortest pixel over a box: exact where the projection is a plain
// scaling, a bound from below (and not a loose one) under perspective, and
// nothing when a corner lies behind the eye.
TEST(SampleCull, PixelLengthIsTheShortestPixelOverTheBox)
{
    struct length_case {
        const char* what;
        double m[16];
        double box[4];
        double want;  // exact, or -1 to compare with a sampled search
    };
    // A frustum looking down -z at the plane z = 0 turned about x and y and pushed back.
    const double c = std::cos(0.6), s = std::sin(0.6), n = 1.0, r = 0.5, pushed = -8.0;
    const double tilt[16] = {c, s * s, -s * c, 0, 0, c, s, 0, s, -s * c, c * c, 0, 0, 0, pushed, 1};
    const double frustum[16] = {n / r, 0, 0, 0, 0, n / r, 0, 0, 0, 0, -1.02, -1, 0, 0, -0.202, 0};
    length_case perspective{"a tilted perspective view", {}, {-2, 3, -1.5, 2.5}, -1};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += frustum[4 * k + row] * tilt[4 * col + k];
            perspective.m[4 * col + row] = sum;
        }
    const length_case cases[] = {
        {"a pixel per unit", {0.2, 0, 0, 0, 0, 0.2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1}, {0, 10, 0, 10}, 1.0},
        {"two pixels per unit in x, half a pixel in y", {0.4, 0, 0, 0, 0, 0.1, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1},
         {0, 5, 0, 20}, 0.5},
        perspective,
        {"a corner behind the eye", {0.2, 0, 0, 0.1, 0, 0.2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1}, {-20, 10, 0, 10}, 0.0},
        {"an empty box", {0.2, 0, 0, 0, 0, 0.2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1}, {1, 0, 0, 1}, 0.0},
    };
    for (const length_case& k : cases) {
        const double got = pixel_length(k.m, 10, 10, k.box[0], k.box[1], k.box[2], k.box[3]);
        if (k.want >= 0) {
            EXPECT_NEAR(got, k.want, 1e-12) << k.what;
            continue;
        }
        // The largest stretch of the true derivative over a fine grid of the box, in any direction.
        double most = 0;
        for (int i = 0; i <= 40; ++i)
            for (int j = 0; j <= 40; ++j) {
                const double x = k.box[0] + (k.box[1] - k.box[0]) * i / 40, y = k.box[2] + (k.box[3] - k.box[2]) * j / 40;
                auto window = [&](double px, double py, int axis) {
                    const double W = k.m[3] * px + k.m[7] * py + k.m[15];
                    return 5.0 * ((k.m[axis] * px + k.m[4 + axis] * py + k.m[12 + axis]) / W + 1);
                };
                const double h = 1e-6;
                for (int a = 0; a < 360; a += 5) {
                    const double dx = std::cos(a * M_PI / 180) * h, dy = std::sin(a * M_PI / 180) * h;
                    const double u = window(x + dx, y + dy, 0) - window(x, y, 0);
                    const double v = window(x + dx, y + dy, 1) - window(x, y, 1);
                    most = std::max(most, std::hypot(u, v) / h);
                }
            }
        ASSERT_GT(most, 0) << k.what;
        EXPECT_LE(got, 1.0 / most * (1 + 1e-6)) << k.what;
        EXPECT_GE(got, 0.25 / most) << k.what;
    }
}

// A bent plate of nx x ny elements (two triangles each, as the index arrays
// give them) of 10 x 2.5 units, bent down as a loaded cantilever.
struct bent_plate {
    std::vector<float> xy;
    std::vector<unsigned> triangles;
};
// Graded: the last column of elements as wide as all the others together,
// elements hundreds of times larger than the rest beside them.
bent_plate make_bent_plate(int nx, int ny, bool graded = false)
{
    bent_plate p;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double x = graded ? (i < nx ? 5.0 * i / (nx - 1) : 10.0) : 10.0 * i / nx;
            const double y = 2.5 * j / ny, u = x / 10.0;
            p.xy.push_back(static_cast<float>(x - 0.23 * (y - 1.25) / 1.25 * u));
            p.xy.push_back(static_cast<float>(y - 0.64 * u * u * (3 - u)));
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const unsigned c0 = j * (nx + 1) + i, c1 = c0 + 1, c2 = c1 + nx + 1, c3 = c0 + nx + 1;
            p.triangles.insert(p.triangles.end(), {c0, c3, c1, c2, c1, c3});
        }
    return p;
}

// Column-major frustum (-1, 1, -1, 1, 2, 1000) times a translation and turns about x and z.
void start_view(double tx, double ty, double tz, double turn_x, double turn_z, double m[16])
{
    const double n = 2, f = 1000, cx = std::cos(turn_x), sx = std::sin(turn_x), cz = std::cos(turn_z),
                 sz = std::sin(turn_z);
    const double p[16] = {n, 0, 0, 0, 0, n, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    // translate * rotate_x * rotate_z
    const double rz[16] = {cz, sz, 0, 0, -sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double rx[16] = {1, 0, 0, 0, 0, cx, sx, 0, 0, -sx, cx, 0, 0, 0, 0, 1};
    const double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1};
    auto times = [](const double* a, const double* b, double* out) {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double sum = 0;
                for (int k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * c + k];
                out[4 * c + r] = sum;
            }
    };
    double a[16], b[16];
    times(rx, rz, a);
    times(t, a, b);
    times(p, b, m);
}

// The triangles found from the pixel centres, against every triangle whose
// window image holds a pixel centre (found by testing all of them): each of
// those is kept, the kept ones are among those a full pass keeps, in the
// same order and runs; from a start view to a view zoomed in until elements
// span many pixels, turned, and with the runs of a highlight.
TEST(SampleCull, TrianglesFoundFromThePixelCentresHoldEveryTriangleThatColoursOne)
{
  for (const bool graded : {false, true}) {
    SCOPED_TRACE(graded ? "graded plate" : "even plate");
    const bent_plate p = make_bent_plate(400, 100, graded);
    triangle_buckets buckets;
    build_triangle_buckets(p.triangles, p.xy.data(), buckets);
    ASSERT_EQ(buckets.triangles, p.triangles.size() / 3);
    const int count = static_cast<int>(p.triangles.size() / 3);
    struct view_case {
        const char* what;
        double tx, ty, tz, turn_x, turn_z;
        std::vector<colour_run> runs;
    };
    const std::vector<colour_run> all = {{0, count, 0}};
    const std::vector<colour_run> highlight = {{0, 301, 0}, {301, 2, 7}, {303, count - 303, 0}};
    const view_case views[] = {
        {"the start view", -5, -1.0, -14, 0, 0, all},
        {"panned by a step", -5.6, -1.0, -14, 0, 0, highlight},
        {"zoomed in: elements of several pixels", -0.4, -0.3, -2.3, 0, 0, all},
        {"turned and tilted", -5, -1.0, -12, 0.7, 0.4, highlight},
        {"far away: the plate in a few pixels", -5, -1.0, -400, 0, 0, all},
    };
    for (const view_case& v : views) {
        double m[16];
        start_view(v.tx, v.ty, v.tz, v.turn_x, v.turn_z, m);
        std::vector<unsigned> kept, full;
        std::vector<colour_run> kept_runs, full_runs;
        ASSERT_TRUE(centre_triangles(p.triangles, buckets, p.xy.data(), v.runs, m, 320, 320, kept, kept_runs))
            << v.what;
        screen_nodes s;
        project_nodes(p.xy.data(), static_cast<int>(p.xy.size() / 2), m, 320, 320, s);
        covering_triangles(p.triangles, v.runs, s, full, full_runs);
        // Every triangle whose window image holds a centre, in double precision.
        std::vector<double> wx(p.xy.size() / 2), wy(p.xy.size() / 2);
        for (std::size_t i = 0; i < wx.size(); ++i) {
            const double x = p.xy[2 * i], y = p.xy[2 * i + 1];
            const double w = m[3] * x + m[7] * y + m[15];
            wx[i] = ((m[0] * x + m[4] * y + m[12]) / w + 1) * 160, wy[i] = ((m[1] * x + m[5] * y + m[13]) / w + 1) * 160;
        }
        std::vector<char> colours(count, 0);
        int colouring = 0;
        for (int t = 0; t < count; ++t) {
            const unsigned* c = &p.triangles[3 * t];
            const double ax = wx[c[0]], ay = wy[c[0]], bx = wx[c[1]], by = wy[c[1]], cx = wx[c[2]], cy = wy[c[2]];
            const int i0 = std::max(0, int(std::floor(std::min({ax, bx, cx}) - 0.5))), i1 = std::min(319, int(std::max({ax, bx, cx})));
            const int j0 = std::max(0, int(std::floor(std::min({ay, by, cy}) - 0.5))), j1 = std::min(319, int(std::max({ay, by, cy})));
            for (int j = j0; j <= j1 && !colours[t]; ++j)
                for (int i = i0; i <= i1 && !colours[t]; ++i) {
                    const double px = i + 0.5, py = j + 0.5;
                    const double d0 = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
                    const double d1 = (cx - bx) * (py - by) - (cy - by) * (px - bx);
                    const double d2 = (ax - cx) * (py - cy) - (ay - cy) * (px - cx);
                    if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0)) colours[t] = 1;
                }
            colouring += colours[t];
        }
        ASSERT_GT(colouring, 0) << v.what;
        // Kept triangles by their place in the list (no two have the same corners).
        const auto key = [](const unsigned* c) { return (std::uint64_t(c[0]) << 42) | (std::uint64_t(c[1]) << 21) | c[2]; };
        std::unordered_map<std::uint64_t, int> number;
        for (int t = 0; t < count; ++t) number[key(&p.triangles[3 * t])] = t;
        std::vector<int> kept_numbers;
        for (std::size_t k = 0; k < kept.size(); k += 3) {
            const colour_run* run = nullptr;
            for (const colour_run& r : kept_runs)
                if (int(k / 3) >= r.first && int(k / 3) < r.first + r.count) run = &r;
            ASSERT_NE(run, nullptr) << v.what;
            const auto found = number.find(key(&kept[k]));
            kept_numbers.push_back(found == number.end() ? -1 : found->second);
            // The run it is kept in has the band of the run it came from.
            for (const colour_run& r : v.runs) {
                if (kept_numbers.back() >= r.first && kept_numbers.back() < r.first + r.count) {
                    EXPECT_EQ(r.band, run->band) << v.what;
                }
            }
            ASSERT_GE(kept_numbers.back(), 0) << v.what;
        }
        EXPECT_TRUE(std::is_sorted(kept_numbers.begin(), kept_numbers.end())) << v.what;
        for (int t = 0; t < count; ++t) {
            if (colours[t]) {
                EXPECT_TRUE(std::binary_search(kept_numbers.begin(), kept_numbers.end(), t)) << v.what << ": triangle " << t;
            }
        }
        // Among those of the full pass: a full pass keeps a triangle its list
        // holds before the next. (Beside the graded plate's large elements,
        // tilted, a centre's reach in the plane passes the full pass's margin
        // where pixels are shortest: a kept triangle the full pass leaves out
        // is allowed there, if it colours no pixel centre.)
        std::size_t at = 0;
        for (std::size_t k = 0; k < kept.size(); k += 3) {
            std::size_t found = at;
            while (found < full.size() && !std::equal(&kept[k], &kept[k] + 3, &full[found])) found += 3;
            if (found == full.size() && graded && !colours[kept_numbers[k / 3]]) continue;
            EXPECT_LT(found, full.size()) << v.what << ": kept triangle " << k / 3 << " is not in the full pass";
            at = found;
        }
        EXPECT_LE(kept.size(), full.size()) << v.what;
        int runs_kept = 0;
        for (const colour_run& r : kept_runs) runs_kept += r.count;
        EXPECT_EQ(runs_kept * 3, static_cast<int>(kept.size())) << v.what;
    }
  }
}

// The buckets of a shape are built on every core, the pairs of a bucket
// placed by whichever part gets there first: they must come out the same,
// entry for entry, however many parts build them.
TEST(SampleCull, BucketsAreTheSameHoweverManyPartsBuildThem)
{
    const int saved = section_workers;
    for (const bool graded : {false, true}) {
        SCOPED_TRACE(graded ? "graded plate" : "even plate");
        const bent_plate p = make_bent_plate(400, 100, graded);
        section_workers = 1;
        triangle_buckets one;
        build_triangle_buckets(p.triangles, p.xy.data(), one);
        ASSERT_EQ(one.triangles, p.triangles.size() / 3);
        for (const int parts : {3, 8}) {
            SCOPED_TRACE(parts);
            section_workers = parts;
            triangle_buckets many;
            build_triangle_buckets(p.triangles, p.xy.data(), many);
            EXPECT_EQ(many.triangles, one.triangles);
            EXPECT_EQ(many.x0, one.x0);
            EXPECT_EQ(many.y0, one.y0);
            EXPECT_EQ(many.side, one.side);
            EXPECT_EQ(many.columns, one.columns);
            EXPECT_EQ(many.rows, one.rows);
            EXPECT_TRUE(std::equal(many.box, many.box + 4, one.box));
            EXPECT_EQ(many.start, one.start);
            ASSERT_EQ(many.pairs.size(), one.pairs.size());
            for (std::size_t k = 0; k < one.pairs.size(); ++k) {
                ASSERT_EQ(many.pairs[k].pair, one.pairs[k].pair) << "entry " << k;
                ASSERT_TRUE(std::equal(many.pairs[k].box, many.pairs[k].box + 4, one.pairs[k].box)) << "entry " << k;
            }
        }
    }
    section_workers = saved;
}

// Where the pixel centres cannot be taken back to the plane, or the buckets
// cannot serve, the caller is told so and makes a full pass.
TEST(SampleCull, CentresLeaveToAFullPassWhatTheyCannotServe)
{
    bent_plate p = make_bent_plate(40, 10);
    triangle_buckets buckets;
    build_triangle_buckets(p.triangles, p.xy.data(), buckets);
    const std::vector<colour_run> runs = {{0, static_cast<int>(p.triangles.size() / 3), 0}};
    std::vector<unsigned> kept;
    std::vector<colour_run> kept_runs;
    double m[16];
    start_view(-5, -1, -1.5, 1.2, 0, m);  // tilted so steeply that part of the plate lies behind the eye
    EXPECT_FALSE(centre_triangles(p.triangles, buckets, p.xy.data(), runs, m, 320, 320, kept, kept_runs));
    EXPECT_TRUE(kept.empty());
    start_view(-5, -1, -14, 0, 0, m);
    EXPECT_TRUE(centre_triangles(p.triangles, buckets, p.xy.data(), runs, m, 320, 320, kept, kept_runs));
    EXPECT_FALSE(kept.empty());
    p.xy[7] = std::numeric_limits<float>::quiet_NaN();  // a node without a place
    build_triangle_buckets(p.triangles, p.xy.data(), buckets);
    EXPECT_EQ(buckets.triangles, 0u);
    EXPECT_FALSE(centre_triangles(p.triangles, buckets, p.xy.data(), runs, m, 320, 320, kept, kept_runs));
}

// Corner copies for a fill drawn without indices: each corner's values in
// corner order, a node used twice copied twice, for positions and colours,
// and enough corners to be copied in parts side by side.
TEST(SampleCull, CornerValuesCopyEachCornersValuesInCornerOrder)
{
    std::vector<float> xy, rgb;
    for (int n = 0; n < 100; ++n) {
        xy.insert(xy.end(), {float(n), float(-n)});
        rgb.insert(rgb.end(), {float(n) / 100, float(n) / 200, float(n) / 400});
    }
    std::vector<unsigned> corners = {7, 3, 99, 3, 0, 7};
    for (unsigned c = 0; c < 40000; ++c) corners.push_back((c * 37) % 100);
    struct copy_case {
        const std::vector<float>* from;
        int components;
    };
    for (const copy_case& k : {copy_case{&xy, 2}, copy_case{&rgb, 3}}) {
        std::vector<float> out = {42.0f};  // what was there before goes
        corner_values(corners, k.from->data(), k.components, out);
        ASSERT_EQ(out.size(), corners.size() * k.components);
        for (std::size_t i = 0; i < corners.size(); ++i)
            for (int j = 0; j < k.components; ++j)
                EXPECT_EQ(out[i * k.components + j], (*k.from)[corners[i] * k.components + j])
                    << "corner " << i << ", component " << j;
    }
    std::vector<float> out = {1.0f, 2.0f};
    corner_values({}, xy.data(), 2, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
