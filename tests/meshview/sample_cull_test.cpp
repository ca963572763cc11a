// Which fill triangles can colour a pixel: the ones left out must be exactly
// those whose bounding box holds no pixel centre of the viewport.
#include "meshview/sample_cull.h"

#include <gtest/gtest.h>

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

}  // namespace
