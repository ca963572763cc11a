// Which fill triangles can colour a pixel: the ones left out must be exactly
// those whose bounding box holds no pixel centre of the viewport.
#include "meshview/sample_cull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

}  // namespace
