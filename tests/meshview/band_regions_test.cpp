// The merging of band fills into stacked regions, on grids of unit quads
// split as the mesh drawing splits them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "meshview/band_regions.h"
#include "meshview/vector_file.h"

namespace {

// An nx x ny grid of quads of `side` pixels: nodes row by row, each quad's
// triangles (0, 3, 1) and (2, 1, 3) with its band from `band_of(i, j)`.
struct grid {
    std::vector<unsigned> triangles;
    std::vector<unsigned char> bands;
    std::vector<float> xy;
};

grid make_grid(int nx, int ny, double side, const std::function<int(int, int)>& band_of)
{
    grid g;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) g.xy.insert(g.xy.end(), {static_cast<float>(i * side), static_cast<float>(j * side)});
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const unsigned c0 = j * (nx + 1) + i, c1 = c0 + 1, c3 = c0 + nx + 1, c2 = c3 + 1;
            g.triangles.insert(g.triangles.end(), {c0, c3, c1, c2, c1, c3});
            const unsigned char b = static_cast<unsigned char>(band_of(i, j));
            g.bands.insert(g.bands.end(), {b, b});
        }
    return g;
}

double signed_area(const band_region& r, std::size_t first, std::size_t end)
{
    double a = 0;
    for (std::size_t i = first; i < end; ++i) {
        const std::size_t k = i + 1 < end ? i + 1 : first;
        a += r.xy[2 * i] * r.xy[2 * k + 1] - r.xy[2 * k] * r.xy[2 * i + 1];
    }
    return a / 2;
}

// The area a region covers: its loops' signed areas added (holes run the other way).
double covered_area(const band_region& r)
{
    double a = 0;
    std::size_t first = 0;
    for (unsigned end : r.loop_ends) a += signed_area(r, first, end), first = end;
    return std::abs(a);
}

struct expected_region {
    int band;
    std::size_t loops;
    double area;  // in square pixels
    std::size_t points;  // 0: not checked
};

struct region_case {
    const char* what;
    int nx, ny;
    std::function<int(int, int)> band_of;
    std::vector<expected_region> regions;
};

}  // namespace

TEST(BandRegions, StackedRegionsCoverTheirBandsAndAbove)
{
    const region_case cases[] = {
        {"one band: the grid's outline, its straight runs as single sides", 3, 2, [](int, int) { return 4; },
         {{4, 1, 600, 4}}},
        {"a hole: the ring of band 5 around an element of band 0", 3, 3,
         [](int i, int j) { return i == 1 && j == 1 ? 0 : 5; }, {{0, 1, 900, 4}, {5, 2, 800, 8}}},
        {"two bands side by side: the upper region over the lower one's right half", 4, 1,
         [](int i, int) { return i < 2 ? 1 : 3; }, {{1, 1, 400, 4}, {3, 1, 200, 4}}},
        {"three bands: each region covers the bands above it", 3, 1, [](int i, int) { return 2 * i; },
         {{0, 1, 300, 4}, {2, 1, 200, 4}, {4, 1, 100, 4}}},
        {"corners touching: two loops through one node", 2, 2, [](int i, int j) { return i == j ? 7 : 0; },
         {{0, 1, 400, 4}, {7, 2, 200, 0}}},
        {"triangles without a band are left out", 2, 1, [](int i, int) { return i == 0 ? 3 : no_band; },
         {{3, 1, 100, 4}}},
    };
    for (const region_case& c : cases) {
        const grid g = make_grid(c.nx, c.ny, 10.0, c.band_of);
        std::vector<band_region> out;
        merge_band_regions(g.triangles, g.bands, g.xy, 0.125, out);
        ASSERT_EQ(out.size(), c.regions.size()) << c.what;
        for (std::size_t k = 0; k < out.size(); ++k) {
            EXPECT_EQ(out[k].band, c.regions[k].band) << c.what;
            EXPECT_EQ(out[k].loop_ends.size(), c.regions[k].loops) << c.what << ", band " << out[k].band;
            EXPECT_NEAR(covered_area(out[k]), c.regions[k].area, 1e-6) << c.what << ", band " << out[k].band;
            if (c.regions[k].points > 0) {
                EXPECT_EQ(out[k].xy.size() / 2, c.regions[k].points) << c.what;
            }
        }
    }
}

// A node without a page position (behind the eye) takes its triangles out.
TEST(BandRegions, TrianglesOnANodeWithoutAPlaceAreLeftOut)
{
    grid g = make_grid(2, 1, 10.0, [](int, int) { return 2; });
    g.xy[0] = std::numeric_limits<float>::quiet_NaN();  // node 0, a corner of the first quad's first triangle
    std::vector<band_region> out;
    merge_band_regions(g.triangles, g.bands, g.xy, 0.125, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(covered_area(out[0]), 150, 1e-6);
}

// Elements far below a pixel: a band boundary along a diagonal is a staircase
// of thousands of element sides, thinned to a few points within the tolerance.
TEST(BandRegions, AStaircaseBelowAPixelBecomesAFewPoints)
{
    const int n = 400;  // 400 x 400 elements over 40 pixels
    const grid g = make_grid(n, n, 0.1, [](int i, int j) { return i > j ? 6 : 1; });
    std::vector<band_region> out;
    merge_band_regions(g.triangles, g.bands, g.xy, 0.125, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(covered_area(out[0]), 1600, 1e-3);
    // Below the diagonal: 400 * 399 / 2 elements of 0.01 square pixels, its outline within 1/8 pixel.
    EXPECT_NEAR(covered_area(out[1]), 798, 0.125 * 100);
    EXPECT_LE(out[1].xy.size() / 2, 8u) << "the 800 steps of the staircase are thinned";
}

TEST(PictureFormats, TheExtensionNamesTheFormat)
{
    struct row {
        const char* path;
        bool known;
        picture_format format;
    };
    const row rows[] = {
        {"view.pdf", true, picture_format::pdf},     {"out/VIEW.SVG", true, picture_format::svg},
        {"a.b/view.Eps", true, picture_format::eps}, {"view.svg.png", true, picture_format::png},
        {"view.pdf/", false, {}},                     {"pictures.pdf/view", false, {}},
        {"view", false, {}},                          {"view.ps", false, {}},
    };
    for (const row& r : rows) {
        picture_format f = picture_format::png;
        EXPECT_EQ(format_of_path(r.path, &f), r.known) << r.path;
        if (r.known) {
            EXPECT_EQ(f, r.format) << r.path;
        }
    }
    picture_format f;
    EXPECT_TRUE(format_named("eps", &f));
    EXPECT_EQ(f, picture_format::eps);
    EXPECT_FALSE(format_named("PDF", &f)) << "--format takes the lower-case names its help shows";
}
