#include "meshview/vector_scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <system_error>
#include <thread>

#include "analysis/analysis_state.h"
#include "meshview/band_regions.h"
#include "meshview/contours.h"
#include "meshview/line_tool.h"
#include "meshview/markers.h"
#include "meshview/mesh_arrays.h"
#include "meshview/outline_filter.h"
#include "meshview/projection.h"
#include "meshview/sample_cull.h"
#include "meshview/view_state.h"
#include "model/cores.h"
#include "model/model_store.h"

scene_item& vector_scene::add(scene_item::kind_t kind, const float rgb[3], float size)
{
    scene_item& item = items.emplace_back();
    item.kind = kind;
    std::copy(rgb, rgb + 3, item.rgb);
    item.size = size;
    return item;
}

void vector_scene::rectangle(double x0, double y0, double x1, double y1, const float rgb[3])
{
    scene_item& r = add(scene_item::fill, rgb);
    r.xy = {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y0),
            static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x0), static_cast<float>(y1)};
    r.loop_ends = {4};
}

void vector_scene::words(double x, double baseline, double advance, const float rgb[3], const std::string& text)
{
    scene_item& t = add(scene_item::text, rgb, static_cast<float>(advance));
    t.xy = {static_cast<float>(x), static_cast<float>(baseline)};
    t.words = text;
}

namespace {

// The page position of every node: window x, and y from the top edge.
void page_positions(const double* xy, const view_matrices& m, std::vector<float>& out)
{
    project_nodes(xy, node_count, m, out);
    const float h = static_cast<float>(m.viewport[3]);
    for (std::size_t i = 1; i < out.size(); i += 2) out[i] = h - out[i];
}

// The colour GL's lighting gives the flat mesh, and its outlines and markers
// (lines are lit with the mesh's normal too): light 0 from (1, 1, -6) in the
// eye's frame, the normal (0, 0, -1) turned with the model, the material's
// ambient, diffuse and specular parts.
void lit_colour(const view_matrices& m, const double (&ambient)[3], const double (&mat_diffuse)[3], float rgb[3])
{
    const double* a = m.modelview;
    double n[3] = {-a[8], -a[9], -a[10]};
    const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (nl > 0) n[0] /= nl, n[1] /= nl, n[2] /= nl;
    const double l[3] = {1 / std::sqrt(38.0), 1 / std::sqrt(38.0), -6 / std::sqrt(38.0)};
    const double diffuse = std::max(0.0, n[0] * l[0] + n[1] * l[1] + n[2] * l[2]);
    double h[3] = {l[0], l[1], l[2] + 1};
    const double hl = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    const double nh = (n[0] * h[0] + n[1] * h[1] + n[2] * h[2]) / hl;
    const double specular = diffuse > 0 && nh > 0 ? std::pow(nh, 50.0) : 0.0;
    for (int k = 0; k < 3; ++k)
        rgb[k] = static_cast<float>(std::min(1.0, 0.2 * ambient[k] + mat_diffuse[k] * diffuse + specular));
}

void lit_mesh_colour(const view_matrices& m, float rgb[3]) { lit_colour(m, {0.2, 0.2, 0.2}, {0.5, 1.0, 1.0}, rgb); }

// Index arrays of the mesh drawn now, made again when the model changes.
const mesh_indices& scene_indices()
{
    static mesh_indices kept;
    static const int* kept_connectivity = nullptr;
    static int kept_elements = -1, kept_nodes = -1;
    if (!kept.built || kept.generation != model_generation || kept_connectivity != connectivity ||
        kept_elements != element_count || kept_nodes != node_count) {
        if (!take_early_indices(connectivity, element_count, node_count, kept))
            build_mesh_indices(connectivity, element_count, node_count, kept);
        kept.generation = model_generation;
        kept_connectivity = connectivity, kept_elements = element_count, kept_nodes = node_count;
    }
    return kept;
}

enum class fill_kind { none, lit, by_node, by_element, plain };

// A blend over a triangle narrower than this many pixels each way shows as one
// colour in any pixel it covers: it joins the band regions.
constexpr double least_blend_pixels = 1.0;
// How far a region's outline may stray from the element edges it follows.
constexpr double region_tolerance = 0.125;
// A joined outline passes within this share of a pixel of every node it stands for, as in the frame.
constexpr double outline_pixel_share = 1.0 / 32.0;

void add_segments(vector_scene& scene, const std::vector<float>& page, const std::vector<unsigned>& pairs,
                  const float rgb[3], float width)
{
    scene_item& lines = scene.add(scene_item::lines, rgb, width);
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const float* a = &page[2 * pairs[i]];
        const float* b = &page[2 * pairs[i + 1]];
        if (std::isfinite(a[0]) && std::isfinite(b[0])) lines.xy.insert(lines.xy.end(), {a[0], a[1], b[0], b[1]});
    }
    if (lines.xy.empty()) scene.items.pop_back();
}

// One mesh as the frame draws it: the fill, then its outline.
void add_mesh(vector_scene& scene, const view_matrices& m, const double* xy, fill_kind how, const float* line_rgb)
{
    const mesh_indices& idx = scene_indices();
    if (idx.elements.empty()) return;
    std::vector<float> page;
    page_positions(xy, m, page);
    // The outline: every edge, straight runs joined within a share of a pixel
    // (on a thread of its own while the fill is merged), unless the outline
    // choice keeps only some elements' outlines.
    std::vector<unsigned> pairs;
    const std::vector<unsigned char>* shown = frame_outline_mask(idx, xy);
    if (shown != nullptr) shown_outline_indices(idx, connectivity, *shown, pairs);
    const bool all_edges = shown == nullptr;
    std::vector<float> model_xy;
    join_work work;
    double tolerance = 0;
    if (all_edges) {
        model_xy.assign(xy, xy + 2 * static_cast<std::size_t>(node_count));
        double box[4] = {xy[0], xy[0], xy[1], xy[1]};
        for (int n = 0; n < node_count; ++n) {
            box[0] = std::min(box[0], xy[2 * n]), box[1] = std::max(box[1], xy[2 * n]);
            box[2] = std::min(box[2], xy[2 * n + 1]), box[3] = std::max(box[3], xy[2 * n + 1]);
        }
        double mvp[16];
        projection_times_modelview(m, mvp);
        tolerance = outline_pixel_share * pixel_length(mvp, m.viewport[2], m.viewport[3], box[0], box[1], box[2], box[3]);
    }
    auto join = [&] { join_straight_edges(idx.edges, model_xy.data(), node_count, pairs, work, tolerance); };
    std::jthread joining;
    if (all_edges && usable_cores() > 1) {
        try {
            joining = std::jthread(join);
        } catch (const std::system_error&) {
            // No thread: joined after the fill.
        }
    }
    if (solid_flag == 1 && how != fill_kind::none) {
        const std::size_t triangles = idx.triangles.size() / 3;
        std::vector<unsigned char> bands(triangles, 0);
        std::vector<unsigned char> node_band;
        scene_item blends;
        blends.kind = scene_item::blends;
        if (how == fill_kind::by_node) nodal_bands(idx, color_choice, node_count, node_band);
        for (std::size_t t = 0; t < triangles; ++t) {
            const unsigned* c = &idx.triangles[3 * t];
            if (how == fill_kind::plain) bands[t] = 8;
            if (how == fill_kind::by_element) bands[t] = static_cast<unsigned char>(corner_band(color_choice, idx.elements[t / 2], 0, 0));
            if (how != fill_kind::by_node) continue;
            const int b0 = node_band[c[0]], b1 = node_band[c[1]], b2 = node_band[c[2]];
            if (b0 == b1 && b1 == b2) {
                bands[t] = static_cast<unsigned char>(b0);
                continue;
            }
            const float* p[3] = {&page[2 * c[0]], &page[2 * c[1]], &page[2 * c[2]]};
            const float x0 = std::min({p[0][0], p[1][0], p[2][0]}), x1 = std::max({p[0][0], p[1][0], p[2][0]});
            const float y0 = std::min({p[0][1], p[1][1], p[2][1]}), y1 = std::max({p[0][1], p[1][1], p[2][1]});
            if (!(x1 - x0 >= least_blend_pixels || y1 - y0 >= least_blend_pixels)) {
                // Smaller than a pixel: the band nearest the blend's middle.
                bands[t] = static_cast<unsigned char>(std::lround((b0 + b1 + b2) / 3.0));
                continue;
            }
            // The lowest band under it, the blend over it.
            bands[t] = static_cast<unsigned char>(std::min({b0, b1, b2}));
            for (int k = 0; k < 3; ++k) {
                blends.xy.insert(blends.xy.end(), {p[k][0], p[k][1]});
                const float* rgb = band_colors[node_band[c[k]]];
                blends.corner_rgb.insert(blends.corner_rgb.end(), rgb, rgb + 3);
            }
        }
        std::vector<band_region> regions;
        merge_band_regions(idx.triangles, bands, page, region_tolerance, regions);
        float lit_rgb[3];
        lit_mesh_colour(m, lit_rgb);
        for (band_region& r : regions) {
            scene_item& f = scene.add(scene_item::fill, how == fill_kind::lit ? lit_rgb : band_colors[r.band]);
            f.xy = std::move(r.xy);
            f.loop_ends = std::move(r.loop_ends);
        }
        if (!blends.xy.empty()) scene.items.push_back(std::move(blends));
    }
    if (joining.joinable()) joining.join();
    else if (all_edges) join();
    float lit_rgb[3];
    lit_mesh_colour(m, lit_rgb);
    add_segments(scene, page, pairs, lit_flag == 1 ? lit_rgb : line_rgb, 2.0f);
}

void add_contours(vector_scene& scene, const view_matrices& m, const double* xy)
{
    const std::vector<double>& points = current_contour_positions(xy);
    scene_item& lines = scene.add(scene_item::lines, black_color, 1.0f);
    const double h = m.viewport[3];
    for (std::size_t i = 0; i + 3 < points.size(); i += 4) {
        const screen_point a = project_point(m, points[i], points[i + 1], 0.0);
        const screen_point b = project_point(m, points[i + 2], points[i + 3], 0.0);
        if (a.visible && b.visible)
            lines.xy.insert(lines.xy.end(), {static_cast<float>(a.x), static_cast<float>(h - a.y),
                                             static_cast<float>(b.x), static_cast<float>(h - b.y)});
    }
    if (lines.xy.empty()) scene.items.pop_back();
}

void add_square(vector_scene& scene, const view_matrices& m, double x, double y, double z, const float rgb[3],
                float side)
{
    const screen_point p = project_point(m, x, y, z);
    if (!p.visible) return;
    scene_item& s = scene.add(scene_item::squares, rgb, side);
    s.xy = {static_cast<float>(p.x), static_cast<float>(m.viewport[3] - p.y)};
}

void add_node_mark(vector_scene& scene, const view_matrices& m, const double* xy, int node)
{
    if (node < 0 || node >= node_count) return;
    add_square(scene, m, xy[2L * node], xy[2L * node + 1], 0.0, yellow_color, 8.0f);
}

void add_line_of_values(vector_scene& scene, const view_matrices& m)
{
    const bool set = line_active();
    if (!set && !(line_choosing() && line_stage == line_second_end)) return;
    if (set) {
        const screen_point a = project_point(m, line_ends.x0, line_ends.y0, 0.0);
        const screen_point b = project_point(m, line_ends.x1, line_ends.y1, 0.0);
        const float h = static_cast<float>(m.viewport[3]);
        if (a.visible && b.visible) {
            scene_item& l = scene.add(scene_item::lines, white_color, 3.0f);
            l.xy = {static_cast<float>(a.x), h - static_cast<float>(a.y), static_cast<float>(b.x),
                    h - static_cast<float>(b.y)};
        }
    }
    add_square(scene, m, line_ends.x0, line_ends.y0, 0.0, white_color, 6.0f);
    if (set) add_square(scene, m, line_ends.x1, line_ends.y1, 0.0, white_color, 6.0f);
}

// The side of the model's plane (z = 0) the eye is on: +1 or -1 in model z.
double eye_side(const view_matrices& m)
{
    // The eye in model coordinates, or with an orthographic box the direction towards it.
    const double* a = m.modelview;
    const bool ortho = m.projection[15] == 1.0;
    const double toward = ortho ? a[10] : -(a[8] * a[12] + a[9] * a[13] + a[10] * a[14]);
    return toward >= 0 ? 1.0 : -1.0;
}

// The markers on one side of the model's plane: GL's depth test shows those
// on the eye's side over the meshes and hides the others beneath them, so a
// picture painted in order draws the far ones first and the near ones after
// the meshes. Lines through the plane are cut where they cross it.
void add_markers(vector_scene& scene, const view_matrices& m, bool near_side)
{
    std::vector<marker_batch> batches;
    frame_markers(batches);
    const float h = static_cast<float>(m.viewport[3]);
    float lit_rgb[3];
    lit_colour(m, {0.5, 0.0, 0.0}, {0.5, 0.0, 0.0}, lit_rgb);  // the markers' material
    const double side = eye_side(m);
    auto on_side = [&](double z) { return near_side ? z * side > 0 : z * side <= 0; };
    auto page = [&](const double* p, float* out) {
        const screen_point s = project_point(m, p[0], p[1], p[2]);
        out[0] = static_cast<float>(s.x), out[1] = h - static_cast<float>(s.y);
        return s.visible;
    };
    for (const marker_batch& b : batches) {
        scene_item& item = scene.add(b.points ? scene_item::squares : scene_item::lines, lit_flag == 1 ? lit_rgb : b.rgb,
                                     b.size > 0 ? b.size : 2.0f);
        const std::size_t step = b.points ? 3 : 6;
        for (std::size_t i = 0; i + step <= b.xyz.size(); i += step) {
            double p[3] = {b.xyz[i], b.xyz[i + 1], b.xyz[i + 2]};
            if (b.points) {
                float xy[2];
                if (on_side(p[2]) && page(p, xy)) item.xy.insert(item.xy.end(), xy, xy + 2);
                continue;
            }
            double q[3] = {b.xyz[i + 3], b.xyz[i + 4], b.xyz[i + 5]};
            if (p[2] * q[2] < 0) {  // through the plane: the part on this side
                const double t = p[2] / (p[2] - q[2]);
                double* keep = on_side(p[2]) ? q : p;
                for (int k = 0; k < 3; ++k) keep[k] = p[k] + t * (q[k] - p[k]);
                keep[2] = 0.0;
            } else if (!on_side(p[2] != 0 ? p[2] : q[2])) {
                continue;
            }
            float a[2], c[2];
            // A line whose end GL would clip is left out whole.
            if (page(p, a) && page(q, c)) item.xy.insert(item.xy.end(), {a[0], a[1], c[0], c[1]});
        }
        if (item.xy.empty()) scene.items.pop_back();
    }
}

}  // namespace

void add_mesh_frame(vector_scene& scene, const view_matrices& m)
{
    scene.width = m.viewport[2], scene.height = m.viewport[3];
    const float background[3] = {0.5f, 0.5f, 0.5f};  // the frame's clear colour
    scene.rectangle(0, 0, scene.width, scene.height, background);
    frame_matrices = m;
    add_markers(scene, m, false);
    const bool have = connectivity != nullptr && coords_after != nullptr && coords_before != nullptr;
    const bool after = have && after_flag == 1 && post_flag == 1;
    const bool before = have && before_flag == 1 && input_flag == 1;
    const float before_line[3] = {0.0f, 0.0f, solid_flag == 1 ? 0.0f : 1.0f};
    fill_kind how = fill_kind::lit;
    if (lit_flag == 0) how = code_colours_by_node(color_choice) ? fill_kind::by_node : fill_kind::by_element;
    if (after) add_mesh(scene, m, coords_after, how, black_color);
    if (lit_flag == 0 && after && mesh_has_contours(false)) add_contours(scene, m, coords_after);
    if (lit_flag == 0 && before_plain_flag == 1) how = fill_kind::plain;
    if (before) add_mesh(scene, m, coords_before, how, before_line);
    add_markers(scene, m, true);
    if (lit_flag == 0 && before && mesh_has_contours(true)) add_contours(scene, m, coords_before);
    add_line_of_values(scene, m);
    if (lit_flag == 1) return;
    if (color_choice == code_node) {
        if (after) add_node_mark(scene, m, coords_after, node_choice);
        if (before) add_node_mark(scene, m, coords_before, node_choice);
    }
    if (picked_node >= 0 && picked_generation == model_generation) {
        if (after) add_node_mark(scene, m, coords_after, picked_node);
        if (before) add_node_mark(scene, m, coords_before, picked_node);
    }
}
