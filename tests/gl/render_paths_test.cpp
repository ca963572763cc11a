// The vertex-array drawing against the element-by-element reference drawing.
#include "tests/gl/render_fixture.h"

#include "meshview/mesh_arrays.h"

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

const std::vector<int> all_codes = {1, 2, 4, 7, 8, 10, 11, 13, 16, 17, 19, 20, 30, 31, 32};

// Meshes: 1 = deformed only, 2 = undeformed only, 3 = both (the deformed one shifted clear of the other).
void for_every_state(const std::function<void(const std::string&)>& check, const std::vector<int>& codes = all_codes)
{
    for (int meshes : {1, 2, 3})
        for (int lit : {0, 1})
            for (int solid : {1, 0})
                for (int code : codes) {
                    if (lit == 1 && code != 1 && code != 30) continue;  // lit frames ignore the code
                    after_flag = meshes & 1, before_flag = (meshes >> 1) & 1;
                    lit_flag = lit, solid_flag = solid, color_choice = code;
                    matl_choice = meshes % 2, ele_choice = 4 + meshes, node_choice = 7;  // choices change between frames too
                    update_before_plain();
                    check(describe(code, lit, solid, meshes));
                }
    lit_flag = 0, solid_flag = 1;
}

struct mesh_case {
    const char* name;
    plate p;
    std::vector<int> codes = all_codes;  // the reference drawing of a large mesh is slow: fewer codes
};

// A structured plate, a skewed one (general quadrilaterals), a dense one whose
// elements are a few pixels wide, and a crowded one whose elements are smaller
// than a pixel, as in a model of a million elements, where most triangles
// cover no pixel centre.
std::vector<mesh_case> mesh_cases()
{
    plate structured, skewed, dense, crowded;
    structured.nx = 12, structured.ny = 6, structured.length = 6, structured.height = 3, structured.uy = 4.0;
    skewed.nx = 9, skewed.ny = 5, skewed.length = 6, skewed.height = 4, skewed.skew = 2.5, skewed.uy = 5.0;
    dense.nx = 60, dense.ny = 30, dense.length = 6, dense.height = 3, dense.skew = 1.0, dense.uy = 3.5;
    crowded.nx = 400, crowded.ny = 200, crowded.length = 6, crowded.height = 3, crowded.skew = 1.0, crowded.uy = 3.5;
    // On the crowded mesh: a strain code, a nodal code and a highlight code.
    return {{"structured", structured}, {"skewed", skewed}, {"dense", dense}, {"crowded", crowded, {1, 19, 30}}};
}

// The picture of the kept drawing against the reference drawing, frame after
// frame under every colour code, outlines on and off, each mesh and both,
// and again after the deformation and the bands changed, so that nothing the
// kept drawing holds between frames goes stale: at least 99.9 % of the pixels
// identical and every other pixel on an outline.
TEST(MeshPaths, KeptDrawingMatchesTheReferenceOnAllButOutlinePixels)
{
    gl_session();
    for (const mesh_case& c : mesh_cases()) {
        fill_plate(c.p);
        reset_view();
        rebuild_lists();
        int compared = 0;
        for (int change = 0; change < 3; ++change) {
            if (change == 1) {
                amplify_up();  // the deformed shape moves
                amplify_up();
            }
            if (change == 2) {
                // New bands, as re-reading the view parameters gives them.
                for (long i = 0; i < 20L * element_count; ++i) {
                    element_strain_bands[i] = (element_strain_bands[i] + 3) % 8;
                    element_stress_bands[i] = (element_stress_bands[i] + 5) % 8;
                }
                for (long i = 0; i < 2L * node_count; ++i)
                    nodal_displacement_bands[i] = (nodal_displacement_bands[i] + 1) % 8;
                ++band_generation;
            }
            for_every_state([&](const std::string& what) {
                const frame arrays = draw_with(0), immediate = draw_with(1);
                const difference d = compare(arrays, immediate);
                const std::string where = std::string(c.name) + " change " + std::to_string(change) + " " + what;
                EXPECT_LE(d.differ, 320 * 320 / 1000) << where;
                EXPECT_EQ(d.off_outline, 0) << where << " (" << d.differ << " pixels differ)";
                ++compared;
            }, c.codes);
        }
        EXPECT_GT(compared, 30) << c.name;
    }
}

// Handing GL the mesh in batches must neither lose nor repeat a primitive where
// a batch ends, whether that falls inside a fill, an outline or between meshes:
// the frame is byte for byte the frame of one batch.
TEST(MeshPaths, BatchesGiveTheFrameOfOneBatch)
{
    gl_session();
    const long kept = flush_batch_primitives;
    const mesh_case c = mesh_cases()[2];  // dense: every fill and outline triangle colours pixels
    fill_plate(c.p);
    reset_view();
    rebuild_lists();
    for_every_state([&](const std::string& what) {
        flush_batch_primitives = 0;
        const frame whole = draw_with(0);
        for (long batch : {13L, 1000L, 3601L}) {
            flush_batch_primitives = batch;
            EXPECT_TRUE(draw_with(0).bytes == whole.bytes) << what << " in batches of " << batch;
        }
    }, {1, 19, 30});
    flush_batch_primitives = kept;
}

// The outline's lines joined on a thread beside the frame must be those of the
// shape drawn, frame after frame, as the shape changes: the frames are byte for
// byte those of lines joined in the frame itself.
TEST(MeshPaths, LinesJoinedBesideTheFrameGiveTheFramesOfLinesJoinedInIt)
{
    gl_session();
    const std::size_t kept = join_thread_edges;
    auto frames = [](std::size_t from_edges) {
        join_thread_edges = from_edges;
        fill_plate(mesh_cases()[1].p);  // skewed: straight slanted runs to join
        reset_view();
        rebuild_lists();
        std::vector<frame> out;
        for (int step = 0; step < 6; ++step) {
            if (step == 2 || step == 4) amplify_up();  // a new deformed shape
            after_flag = 1, before_flag = step % 2;
            color_choice = step < 3 ? 1 : 19;
            update_before_plain();
            out.push_back(draw_with(0));
        }
        return out;
    };
    const std::vector<frame> in_frame = frames(static_cast<std::size_t>(-1)), beside = frames(0);
    ASSERT_EQ(in_frame.size(), beside.size());
    for (std::size_t i = 0; i < in_frame.size(); ++i) EXPECT_TRUE(in_frame[i].bytes == beside[i].bytes) << "frame " << i;
    join_thread_edges = kept;
}

// The views a large mesh is checked in: the start view, panned, turned, and
// zoomed in on an orthographic box about the deformed mesh's middle, where its
// elements span several pixels.
struct view {
    const char* what;
    double dx, dy;
    double half;  // half the side of the orthographic box, 0 for the start's perspective
    double turn_x, turn_z;
};
const view large_mesh_views[] = {{"start", 0, 0, 0, 0, 0},
                                 {"panned", 0.6, -0.2, 0, 0, 0},
                                 {"zoomed in", 0.3, 0.1, 0.05, 0, 0},
                                 {"turned", 0, 0, 0, 35, 20}};

// The view state's start with `v` applied, showing the meshes `meshes` (as for_every_state).
void look(const view& v, int meshes)
{
    reset_view_state();
    after_flag = meshes & 1, before_flag = (meshes >> 1) & 1;
    pos_x += v.dx, pos_y += v.dy;
    if (v.half > 0) {
        double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
        for (int m = 0; m < node_count; ++m) {
            x0 = std::min(x0, coords_after[2 * m]), x1 = std::max(x1, coords_after[2 * m]);
            y0 = std::min(y0, coords_after[2 * m + 1]), y1 = std::max(y1, coords_after[2 * m + 1]);
        }
        const double x = 0.5 * (x0 + x1) + v.dx, y = 0.5 * (y0 + y1) + v.dy;
        perspective_flag = 0;
        ortho_left = x - v.half, ortho_right = x + v.half, ortho_bottom = y - v.half, ortho_top = y + v.half;
        pos_x = pos_y = 0, pos_z = -5;
    }
    angle_x = v.turn_x, angle_z = v.turn_z;
}

// Pixels of the background colour: none where a zoomed-in view lies on the mesh.
int background_pixels(const frame& f)
{
    int n = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) n += near(f.at(x, y), grey_background, 0);
    return n;
}

plate million_plate()
{
    plate million;
    million.nx = 2000, million.ny = 500, million.length = 10, million.height = 2.5, million.skew = 0.5,
    million.uy = 1.0;
    return million;
}

// Each plate in turn, its deformed shape apart from the undeformed one, in
// every view of large_mesh_views with the deformed mesh and with both.
void for_large_mesh_views(std::initializer_list<plate> plates,
                          const std::function<void(const plate&, const view&, const std::string&)>& check)
{
    gl_session();
    for (const plate& p : plates) {
        fill_plate(p);
        reset_view();
        rebuild_lists();
        amplify_up();
        for (const view& v : large_mesh_views)
            for (int meshes : {1, 3}) {
                look(v, meshes);
                check(p, v, std::to_string(p.nx * p.ny) + " elements, " + v.what + ", meshes " + std::to_string(meshes));
            }
    }
    reset_view_state();
    lit_flag = 0, solid_flag = 1, perspective_flag = 1;
}

// The fill found from the pixel centres against the pass over every
// triangle: frames byte for byte the same on a crowded plate and on a plate
// of a million elements, from the start view, panned, zoomed in until the
// elements span several pixels, and turned, under a result, a nodal and a
// highlight code, each mesh and both, outlines on and off.
TEST(MeshPaths, FillFoundFromThePixelCentresGivesTheFramesOfAFullPass)
{
    for_large_mesh_views({mesh_cases()[3].p, million_plate()}, [](const plate&, const view& v, const std::string& where) {
        for (int code : {1, 19, 30})
            for (int outline : {outline_all, outline_none}) {
                color_choice = code, matl_choice = 1, outline_mode = outline;
                update_before_plain();
                centre_cull = 0;
                const frame full = draw_frame();
                centre_cull = 1;
                const frame centres = draw_frame();
                const std::string what = where + ", code " + std::to_string(code) + ", outline mode " + std::to_string(outline);
                EXPECT_TRUE(full.bytes == centres.bytes) << what;
                if (v.half > 0) {
                    EXPECT_EQ(background_pixels(centres), 0) << what;  // the view lies on the mesh
                }
            }
    });
}

// Pixels of two frames that differ, and those of them beyond a line's reach
// from every edge that can still be a line once elements under their own
// outline are left to the fill: the border of the plate and the sides of every
// element more than 0.6 pixel across its window box (the narrowest an element
// left uncovered can be), of the meshes drawn.
difference compare_to_lines(const frame& covered, const frame& lined, const plate& p)
{
    segments edges;
    std::vector<window_point> at(node_count);
    for (const double* xy : {coords_after, coords_before}) {
        if ((xy == coords_after && after_flag == 0) || (xy == coords_before && before_flag == 0)) continue;
        for (int m = 0; m < node_count; ++m) at[m] = project_to_window(xy[2 * m], xy[2 * m + 1], 0, 320, 320);
        for (int j = 0; j < p.ny; ++j)
            for (int i = 0; i < p.nx; ++i) {
                const int* c = connectivity + 4 * element_of(p, i, j);
                double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
                for (int k = 0; k < 4; ++k) {
                    x0 = std::min(x0, at[c[k]].x), x1 = std::max(x1, at[c[k]].x);
                    y0 = std::min(y0, at[c[k]].y), y1 = std::max(y1, at[c[k]].y);
                }
                const bool wide = std::min(x1 - x0, y1 - y0) > 0.6;
                // Sides 0-1 (bottom), 1-2 (right), 2-3 (top), 3-0 (left).
                const bool border[4] = {j == 0, i == p.nx - 1, j == p.ny - 1, i == 0};
                for (int k = 0; k < 4; ++k)
                    if (wide || border[k]) edges.emplace_back(at[c[k]], at[c[(k + 1) % 4]]);
            }
    }
    return compare_near(covered, lined, edges);
}

// Elements under their own outline painted by the fill, and of their edges only
// those on the border of such regions drawn as lines, against the line of every
// edge: on a crowded plate, a graded one (sub-pixel columns on the left,
// columns of a few pixels on the right) and a plate of a million elements,
// from the start view, panned and turned, each mesh and both, under a result,
// a nodal and a highlight code and lit: at most 0.1 % of the pixels differ,
// each within a line's reach of a line still drawn. Zoomed in until the
// elements span pixels, and in outline-only drawing, byte for byte the same.
TEST(MeshPaths, ElementsUnderTheirOwnOutlineFilledGiveTheFramesOfEveryLine)
{
    plate graded;
    graded.nx = 240, graded.ny = 40, graded.length = 6, graded.height = 3, graded.grade = 4.0, graded.uy = 3.5;
    const auto check = [](const plate& p, const view& v, const std::string& where) {
        for (int code : {1, 19, 30, -1})  // -1: lit
            for (int solid : {1, 0}) {
                if (solid == 0 && code != 1) continue;  // outline-only drawing ignores the code
                lit_flag = code < 0 ? 1 : 0, color_choice = code < 0 ? 1 : code, matl_choice = 1;
                solid_flag = solid;
                update_before_plain();
                cover_outlines = 0;
                const frame lined = draw_frame();
                cover_outlines = 1;
                const frame covered = draw_frame();
                const std::string what = where + ", code " + std::to_string(code) + ", solid " + std::to_string(solid);
                if (v.half > 0 || solid == 0) {
                    EXPECT_TRUE(covered.bytes == lined.bytes) << what;
                    if (solid == 1) {
                        EXPECT_EQ(background_pixels(covered), 0) << what;  // the view lies on the mesh
                    }
                    continue;
                }
                const difference d = compare_to_lines(covered, lined, p);
                EXPECT_LE(d.differ, 320 * 320 / 1000) << what;
                EXPECT_EQ(d.off_outline, 0) << what << " (" << d.differ << " pixels differ)";
            }
    };
    for_large_mesh_views({mesh_cases()[3].p, graded, million_plate()}, check);
}

}  // namespace
