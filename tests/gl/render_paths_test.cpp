// The vertex-array drawing against the element-by-element reference drawing.
#include "tests/gl/render_fixture.h"

#include <cmath>

using namespace rendertest;

namespace {

frame draw_with(int immediate)
{
    immediate_mesh_path = immediate;
    frame f = draw_frame();
    immediate_mesh_path = 0;
    return f;
}

std::string describe(int code, int lit, int solid, int meshes)
{
    return "code " + std::to_string(code) + " lit " + std::to_string(lit) + " solid " + std::to_string(solid) +
           " meshes " + std::to_string(meshes);
}

const int all_codes[] = {1, 2, 4, 7, 8, 10, 11, 13, 16, 17, 19, 20, 30, 31, 32};

// Meshes: 1 = deformed only, 2 = undeformed only, 3 = both (the deformed one shifted clear of the other).
void for_every_state(const std::function<void(const std::string&)>& check)
{
    for (int meshes : {1, 2, 3})
        for (int lit : {0, 1})
            for (int solid : {1, 0})
                for (int code : all_codes) {
                    if (lit == 1 && code != 1 && code != 30) continue;  // lit frames ignore the code
                    after_flag = meshes & 1, before_flag = (meshes >> 1) & 1;
                    lit_flag = lit, solid_flag = solid, color_choice = code;
                    matl_choice = 1, ele_choice = 5, node_choice = 7;
                    update_before_plain();
                    check(describe(code, lit, solid, meshes));
                }
    lit_flag = 0, solid_flag = 1;
}

TEST(MeshPaths, StructuredMeshGivesIdenticalPixelsUnderEveryCode)
{
    gl_session();
    plate p;
    p.nx = 12, p.ny = 6, p.length = 6, p.height = 3, p.uy = 4.0;
    fill_plate(p);
    reset_view();
    rebuild_lists();
    int compared = 0;
    for_every_state([&](const std::string& what) {
        const frame arrays = draw_with(0), immediate = draw_with(1);
        int differ = 0;
        for (std::size_t i = 0; i < arrays.bytes.size(); ++i) differ += arrays.bytes[i] != immediate.bytes[i];
        EXPECT_EQ(differ, 0) << what;
        ++compared;
    });
    EXPECT_GT(compared, 60);
}

// Distance in pixels from a pixel centre to the segment a-b.
double segment_distance(double px, double py, window_point a, window_point b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

TEST(MeshPaths, SkewedMeshDiffersOnlyOnOutlinePixels)
{
    gl_session();
    plate p;
    p.nx = 9, p.ny = 5, p.length = 6, p.height = 4, p.skew = 2.5, p.uy = 5.0;
    fill_plate(p);
    reset_view();
    rebuild_lists();
    for_every_state([&](const std::string& what) {
        const frame arrays = draw_with(0), immediate = draw_with(1);
        std::vector<std::pair<window_point, window_point>> edges;
        for (const double* xy : {coords_after, coords_before})
            for (int e = 0; e < element_count; ++e)
                for (int j = 0; j < 4; ++j) {
                    const int m0 = connectivity[4 * e + j], m1 = connectivity[4 * e + (j + 1) % 4];
                    edges.emplace_back(project_to_window(xy[2 * m0], xy[2 * m0 + 1], 0, 320, 320),
                                       project_to_window(xy[2 * m1], xy[2 * m1 + 1], 0, 320, 320));
                }
        int off_outline = 0, differ = 0;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 320; ++x) {
                const rgb a = arrays.at(x, y), b = immediate.at(x, y);
                if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
                ++differ;
                double nearest = 1e9;
                for (const auto& [s0, s1] : edges) nearest = std::min(nearest, segment_distance(x + 0.5, y + 0.5, s0, s1));
                if (nearest > 2.0) ++off_outline;  // a line of width 2 touches pixels within about 1.5 pixels
            }
        EXPECT_EQ(off_outline, 0) << what << " (" << differ << " pixels differ)";
    });
}

}  // namespace
