// Which fill triangles can colour a pixel: the ones left out must be exactly
// those whose bounding box holds no pixel centre of the viewport.
#include "meshview/sample_cull.h"

#include <gtest/gtest.h>

namespace {

// Nodes placed straight in window pixels of a 10 x 10 viewport.
screen_nodes window_nodes(const std::vector<std::pair<float, float>>& at, std::vector<unsigned char> plain = {})
{
    screen_nodes s;
    s.width = s.height = 10;
    for (const auto& [x, y] : at) {
        s.x.push_back(x);
        s.y.push_back(y);
    }
    s.plain = plain.empty() ? std::vector<unsigned char>(at.size(), 1) : plain;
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

TEST(SampleCull, ProjectionGivesWindowPixelsAndMarksPointsGlWouldClip)
{
    // x and y scaled by one half; then w below zero, then z beyond the far plane.
    double m[16] = {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float xy[] = {0.0f, 0.0f, 1.0f, -1.0f};
    screen_nodes s;
    project_nodes(xy, 2, m, 320, 200, s);
    EXPECT_FLOAT_EQ(s.x[0], 160.0f);
    EXPECT_FLOAT_EQ(s.y[0], 100.0f);
    EXPECT_FLOAT_EQ(s.x[1], 240.0f);
    EXPECT_FLOAT_EQ(s.y[1], 50.0f);
    EXPECT_EQ(s.plain[0], 1);
    EXPECT_EQ(s.width, 320);
    m[15] = -1.0;  // w < 0: behind the eye
    project_nodes(xy, 2, m, 320, 200, s);
    EXPECT_EQ(s.plain[0], 0);
    m[15] = 1.0, m[14] = 2.0;  // z beyond the far plane
    project_nodes(xy, 2, m, 320, 200, s);
    EXPECT_EQ(s.plain[1], 0);
}

}  // namespace
