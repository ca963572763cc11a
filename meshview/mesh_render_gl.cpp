// The mesh window's frame: model transform, markers, and the elements of the
// deformed and undeformed meshes, coloured by band or lit.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/analysis_state.h"
#include "meshview/contours.h"
#include "meshview/mesh_arrays.h"
#include "meshview/outline_cover.h"
#include "meshview/outline_filter.h"
#include "meshview/render.h"
#include "meshview/sample_cull.h"
#include "meshview/view_state.h"
#include "model/cores.h"

int immediate_mesh_path = 0;
int centre_cull = 1;
int cover_outlines = 1;
long flush_batch_primitives = 75000;
std::size_t join_thread_edges = 200000;

namespace {

const GLfloat mesh_diffuse[4] = {0.5f, 1.0f, 1.0f, 0.0f};
// GL's initial ambient material: the markers of the deformed mesh leave theirs
// behind, which must not tint the lit mesh of this frame and the next ones.
const GLfloat mesh_ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
GLfloat before_line_color[3] = {0.0f, 0.0f, 0.0f};

// Index arrays live as long as the mesh they were built from.
mesh_indices cached;
const int* cached_connectivity = nullptr;
int cached_elements = -1, cached_nodes = -1;
unsigned idx_generation = 0;  // counts the index arrays built, so buffers made from them know when to follow

void wait_for_joinings();

const mesh_indices& mesh_index_arrays()
{
    if (!cached.built || cached.generation != model_generation || cached_connectivity != connectivity ||
        cached_elements != element_count || cached_nodes != node_count) {
        wait_for_joinings();  // they read the edges about to be made again
        if (!take_early_indices(connectivity, element_count, node_count, cached))
            build_mesh_indices(connectivity, element_count, node_count, cached);
        ++idx_generation;
        cached.generation = model_generation;
        cached_connectivity = connectivity;
        cached_elements = element_count;
        cached_nodes = node_count;
        if (cached.first_bad_element >= 0)
            std::printf(" Element %d refers to a node outside 0 to %d: such elements are not drawn \n",
                        cached.first_bad_element, node_count - 1);
    }
    return cached;
}

struct meshes {
    bool after;
    bool before;
};

// The fills of both meshes lie in the plane of the markers drawn before them
// and of each other. Pulled towards the eye, the deformed mesh's by one step
// of depth and the undeformed mesh's by two, each covers what was drawn
// before it however the mesh is tilted; untilted, the picture is the same.
constexpr GLfloat deformed_fill = 1.0f, undeformed_fill = 2.0f;
void pull_fill(GLfloat steps) { glPolygonOffset(-steps, -steps); }

// Lines and points drawn over the fill they lie on. Once the mesh is tilted
// a fill's depth and a line's at one pixel differ in the last bits, and the
// depth test would cut the outline into dashes; without it every pixel of
// them shows, and leaving the depth buffer alone keeps what is drawn later
// (the other mesh) over them, as the contour lines do.
struct over_the_fill {
    over_the_fill() { glDisable(GL_DEPTH_TEST); }
    ~over_the_fill() { glEnable(GL_DEPTH_TEST); }
    over_the_fill(const over_the_fill&) = delete;
    over_the_fill& operator=(const over_the_fill&) = delete;
};

// A mesh without coordinates is never drawn; its flag is cleared for good.
meshes correct_mesh_flags()
{
    if (!(after_flag == 1 && post_flag == 1)) after_flag = 0;
    if (!(before_flag == 1 && input_flag == 1)) before_flag = 0;
    before_line_color[2] = solid_flag == 1 ? 0.0f : 1.0f;
    if (connectivity == nullptr || coords_after == nullptr || coords_before == nullptr) return {false, false};
    return {after_flag == 1, before_flag == 1};
}

void corner(const double* p, const int* band)
{
    if (band != nullptr) glColor3fv(band_colors[*band]);
    glVertex3d(p[0], p[1], p[2]);
}

// One element as two triangle batches and a closed outline; bands null in lit mode.
void immediate_element(const double (&p)[4][3], const int* bands, const GLfloat* line_color, bool outline)
{
    if (solid_flag == 1) {
        glBegin(GL_TRIANGLES);
        glNormal3f(0.0f, 0.0f, -1.0f);
        corner(p[0], bands ? &bands[0] : nullptr);
        corner(p[3], bands ? &bands[3] : nullptr);
        corner(p[1], bands ? &bands[1] : nullptr);
        glEnd();
        glBegin(GL_TRIANGLES);
        glNormal3f(0.0f, 0.0f, -1.0f);
        corner(p[2], bands ? &bands[2] : nullptr);
        corner(p[1], bands ? &bands[1] : nullptr);
        corner(p[3], bands ? &bands[3] : nullptr);
        glEnd();
    }
    if (!outline) return;
    const over_the_fill over;
    glColor3fv(line_color);
    glBegin(GL_LINE_LOOP);
    for (int j : {3, 2, 1, 0}) glVertex3d(p[j][0], p[j][1], p[j][2]);
    glEnd();
}

// Element by element, as the reference drawing.
void immediate_meshes(meshes drawn, bool lit)
{
    const mesh_indices& idx = mesh_index_arrays();
    // Outline choices per slot (null: all outlines); copies, as the mask is shared by both meshes.
    const std::vector<unsigned char>* mask = drawn.after ? frame_outline_mask(idx, coords_after) : nullptr;
    const std::vector<unsigned char> after_lines = mask ? *mask : std::vector<unsigned char>();
    mask = drawn.before ? frame_outline_mask(idx, coords_before) : nullptr;
    const std::vector<unsigned char> before_lines = mask ? *mask : std::vector<unsigned char>();
    for (std::size_t s = 0; s < idx.elements.size(); ++s) {
        const int e = idx.elements[s];
        double a[4][3], b[4][3];
        int c[4];
        for (int j = 0; j < 4; ++j) {
            const long m = connectivity[4L * e + j];
            a[j][0] = coords_after[2 * m], a[j][1] = coords_after[2 * m + 1], a[j][2] = 0.0;
            b[j][0] = coords_before[2 * m], b[j][1] = coords_before[2 * m + 1], b[j][2] = 0.0;
            c[j] = lit ? 0 : corner_band(color_choice, e, j, static_cast<int>(m));
        }
        pull_fill(deformed_fill);
        if (drawn.after) immediate_element(a, lit ? nullptr : c, black_color, after_lines.empty() || after_lines[s]);
        if (!lit && before_plain_flag == 1) c[0] = c[1] = c[2] = c[3] = 8;
        pull_fill(undeformed_fill);
        if (drawn.before)
            immediate_element(b, lit ? nullptr : c, before_line_color, before_lines.empty() || before_lines[s]);
    }
}

// What the array drawing keeps on the GL side between frames. Each piece is
// made again only when what it comes from changes: the index buffers with the
// model, the node positions with the model or the deformed shape, the colours
// with the colour code, the highlight choices or the bands, the list of fill
// triangles that can colour a pixel with the view. A frame that only moves the
// camera uploads that list alone.
struct gl_buffer {
    GLuint id = 0;
    GLsizeiptr bytes = 0;
};

void upload(GLenum target, gl_buffer& b, const void* data, GLsizeiptr bytes)
{
    if (b.id == 0) glGenBuffers(1, &b.id);
    glBindBuffer(target, b.id);
    if (bytes != b.bytes)
        glBufferData(target, bytes, data, GL_STATIC_DRAW);
    else
        glBufferSubData(target, 0, bytes, data);
    b.bytes = bytes;
    glBindBuffer(target, 0);
}

// Fills a buffer of `bytes` with floats where GL keeps it, through a mapping:
// no copy of them on this side (at a million nodes 12 MB of colours). Where
// GL cannot map it, through a copy.
template <class Fill>
void fill_buffer(GLenum target, gl_buffer& b, GLsizeiptr bytes, Fill fill)
{
    if (b.id == 0) glGenBuffers(1, &b.id);
    glBindBuffer(target, b.id);
    if (bytes != b.bytes) glBufferData(target, bytes, nullptr, GL_STATIC_DRAW);
    b.bytes = bytes;
    void* mapped = bytes > 0 ? glMapBufferRange(target, 0, bytes, GL_MAP_WRITE_BIT) : nullptr;
    bool filled = bytes == 0;
    if (mapped != nullptr) {
        fill(static_cast<float*>(mapped));
        filled = glUnmapBuffer(target) == GL_TRUE;  // false: the contents were lost meanwhile
    }
    if (!filled) {
        std::vector<float> copy(static_cast<std::size_t>(bytes) / sizeof(float));
        fill(copy.data());
        glBufferSubData(target, 0, bytes, copy.data());
    }
    glBindBuffer(target, 0);
}

// The fill triangles of one mesh that can colour a pixel in the current view,
// with the runs over them, remade when the view or what they come from changes.
struct fill_filter {
    screen_nodes screen;        // the nodes' pixel centres, for a pass over every triangle
    triangle_buckets buckets;   // the shape's triangles by place, for finding the kept ones from the pixels
    unsigned buckets_stamp = 0; // the shape upload they were built from
    std::vector<unsigned> kept;
    std::vector<colour_run> runs;
    gl_buffer buffer;
    std::size_t lined = 0;          // the last of `kept` are of covered elements, painted in the outline's colour
    double mvp[16] = {};
    int width = -1, height = -1;
    unsigned shape_stamp = 0, colour_stamp = 0;
    int cull = -1;                  // centre_cull they were found with
    bool covering = false;          // whether covered elements were painted apart
    unsigned cover_stamp = 0;       // and the cover they came from
    bool made = false;              // kept and runs (and the buffers below) hold a frame's triangles
    // Few triangles over many nodes are drawn from copies of their corners,
    // without indices: the renderer's scattered vertex reads cost more than the copy.
    bool unrolled = false;
    gl_buffer corner_xy, corner_rgb;  // the kept corners' positions, and their colours by node
    unsigned kept_stamp = 0;          // counts the remakes of kept
    unsigned rgb_kept = 0, rgb_colours = 0;  // the kept and the colours corner_rgb was copied for
};

// Node positions of one mesh as floats, the precision GL draws them in.
struct shape_cache {
    gl_buffer buffer;
    std::vector<float> xy;  // what the buffer holds
    unsigned generation = 0, shape = 0;
    const double* from = nullptr;
    bool valid = false;
    unsigned stamp = 0;  // counts the uploads
    fill_filter fill;
    // Its outline with straight runs of edges joined into single lines, made
    // on a thread of its own while the frame goes on with colours and fill.
    gl_buffer lines;
    std::vector<unsigned> joined;
    outline_cover cover;                               // the elements whose lines `joined` leaves to the fill
    unsigned joined_stamp = 0, joined_generation = 0;  // the shape `joined` was made from
    double joined_tolerance = 0;                       // and the view's tolerance it was joined with
    bool joined_cover = false;                         // and whether with the cover or from every edge
    unsigned cover_stamp = 0;                          // counts the joinings, for the fill that follows the cover
    float box[4] = {0, 0, 0, 0};                       // x0, x1, y0, y1 of the nodes
    bool uploaded = false;                             // `lines` holds `joined`
    std::jthread joining;                              // making `joined` for the shape now held
    unsigned joining_stamp = 0, joining_generation = 0;
    double joining_tolerance = 0;
    bool joining_cover = false;
};

// The key of the colours: what the colour of a corner depends on.
struct colour_key {
    unsigned generation = 0, bands = 0;
    int code = -1, matl = -1, ele = -1;
    bool operator==(const colour_key&) const = default;
};

struct array_cache {
    gl_buffer edges;  // every edge once, drawn while an animation changes the shape at every frame
    unsigned edges_generation = 0;
    shape_cache after, before;  // their fill follows the view, their joined outline the shape
    gl_buffer node_rgb;             // per-node colours of a result code
    std::vector<colour_run> runs;   // element runs of a highlight code
    colour_key colours;
    bool colours_valid = false;
    unsigned colour_stamp = 0;  // counts the colour changes
} gpu;

// The joining's working lists (some 40 bytes a node), one set kept for both
// shapes from one join to the next: a join waits for the other shape's to end.
join_work join_lists;
std::vector<float> corner_copy;  // corner values on their way to a buffer
std::vector<unsigned> shown_lines;  // the outline segments a filtered frame draws

// Waits for the joining of a shape's lines, if one is under way.
void wait_lines(shape_cache& c)
{
    if (!c.joining.joinable()) return;
    c.joining.join();
    c.joined_stamp = c.joining_stamp, c.joined_generation = c.joining_generation;
    c.joined_tolerance = c.joining_tolerance, c.joined_cover = c.joining_cover;
    ++c.cover_stamp;
    c.uploaded = false;
}

void wait_for_joinings()
{
    wait_lines(gpu.after);
    wait_lines(gpu.before);
}

bool frame_transform(double mvp[16], int& width, int& height);

// A joined line passes within this share of a pixel of every node it stands
// for. At a thirty-second the 100,000-element plate's 125,000 outline lines
// become some 3,000 to 4,000 and its frames differ from edge-by-edge lines in
// a handful of pixels, all on outlines.
constexpr double outline_pixel_share = 1.0 / 32.0;
// A fill is drawn from copies of its corners when the nodes outnumber its corners this many times.
constexpr std::size_t unroll_share = 2;

// How far this frame's joined outline may pass from a node: a share of the
// shortest pixel over the shape, small enough that a line and the chain of
// edges it stands for cover the same pixels but at a rare sub-pixel tie.
double outline_tolerance(const shape_cache& c)
{
    double mvp[16];
    int width = 0, height = 0;
    frame_transform(mvp, width, height);
    return outline_pixel_share * pixel_length(mvp, width, height, c.box[0], c.box[1], c.box[2], c.box[3]);
}

// Lines are joined to the power of two at or below the frame's tolerance: the
// same view always draws the same lines (a view left and come back to gives
// the same picture), and zooming or turning rejoins them only where the scale
// crosses a factor of two, not at every frame.
double joining_tolerance(double limit) { return limit > 0 ? std::exp2(std::floor(std::log2(limit))) : 0.0; }
bool tolerance_serves(double joined, double limit) { return joined == joining_tolerance(limit); }

// The outline of a shape as lines joined at `tolerance`; with `cover` (a
// filled drawing) the elements under their own outline at that scale are
// found first and their inner edges left to the fill.
void join_outline(shape_cache& c, const mesh_indices& idx, const int* conn, int nodes, double tolerance, bool cover)
{
    find_outline_cover(idx, conn, c.xy.data(), nodes, cover ? tolerance / outline_pixel_share : 0.0, c.cover);
    join_straight_edges(drawn_edges(idx, c.cover), c.xy.data(), nodes, c.joined, join_lists, tolerance);
}

bool covers_outlines() { return cover_outlines == 1 && solid_flag == 1; }

void refresh_shape(shape_cache& c, const double* xy)
{
    if (c.valid && c.generation == idx_generation && c.shape == shape_generation && c.from == xy) return;
    // This shape's join reads the positions about to change; the other's holds the lists a join here takes.
    wait_for_joinings();
    const std::size_t n = 2 * static_cast<std::size_t>(node_count);
    c.xy.resize(n);
    for (std::size_t i = 0; i < n; ++i) c.xy[i] = static_cast<float>(xy[i]);
    if (n > 0) {
        float x0 = c.xy[0], x1 = c.xy[0], y0 = c.xy[1], y1 = c.xy[1];
        for (std::size_t i = 0; i < n; i += 2) {
            x0 = std::min(x0, c.xy[i]), x1 = std::max(x1, c.xy[i]);
            y0 = std::min(y0, c.xy[i + 1]), y1 = std::max(y1, c.xy[i + 1]);
        }
        c.box[0] = x0, c.box[1] = x1, c.box[2] = y0, c.box[3] = y1;
    }
    c.generation = idx_generation, c.shape = shape_generation, c.from = xy, c.valid = true;
    ++c.stamp;
    // A large shape's lines are joined beside the rest of the frame, the
    // positions' upload first of all (both only read them); an animated shape
    // is drawn edge by edge (see array_mesh).
    if (animation_flag != 1 && cached.edges.size() >= join_thread_edges && usable_cores() >= 2) {
        try {
            const int nodes = node_count;
            const int* conn = connectivity;
            const double tolerance = joining_tolerance(outline_tolerance(c));
            const bool cover = covers_outlines();
            c.joining = std::jthread(
                [&c, conn, nodes, tolerance, cover] { join_outline(c, cached, conn, nodes, tolerance, cover); });
            c.joining_stamp = c.stamp, c.joining_generation = idx_generation, c.joining_tolerance = tolerance;
            c.joining_cover = cover;
        } catch (const std::system_error&) {
            // No thread: refresh_lines joins them when they are drawn.
        }
    }
    upload(GL_ARRAY_BUFFER, c.buffer, c.xy.data(), static_cast<GLsizeiptr>(n * sizeof(float)));
}

void refresh_colours(const mesh_indices& idx, bool by_node)
{
    const colour_key key{idx_generation, band_generation, color_choice, matl_choice, ele_choice};
    if (gpu.colours_valid && gpu.colours == key) return;
    if (by_node) {
        const GLsizeiptr bytes = static_cast<GLsizeiptr>(3 * sizeof(float) * static_cast<std::size_t>(node_count));
        fill_buffer(GL_ARRAY_BUFFER, gpu.node_rgb, bytes,
                    [&idx](float* rgb) { nodal_colours(idx, color_choice, node_count, rgb); });
        gpu.runs.clear();
    } else {
        gpu.runs = colour_runs(idx, color_choice);
    }
    gpu.colours = key;
    gpu.colours_valid = true;
    ++gpu.colour_stamp;
}

// The model-view-projection of this frame and the viewport, as GL holds them.
bool frame_transform(double mvp[16], int& width, int& height)
{
    double p[16], mv[16];
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += p[4 * k + r] * mv[4 * c + k];
            mvp[4 * c + r] = sum;
        }
    width = viewport[2], height = viewport[3];
    return viewport[0] == 0 && viewport[1] == 0;
}

std::vector<colour_run> cut_runs;   // the fill's runs cut where covered elements begin and end
std::vector<unsigned> covered_kept;  // the kept triangles of covered elements on their way to the end

// Remakes the fill triangles of a mesh that can colour a pixel, when the
// view, the shape, the colour runs or the cover (with `covering`) changed
// since they were made.
void refresh_fill(shape_cache& shape, const mesh_indices& idx, bool by_runs, bool covering)
{
    fill_filter& f = shape.fill;
    double mvp[16];
    int width = 0, height = 0;
    const bool at_origin = frame_transform(mvp, width, height);
    const unsigned colour_stamp = by_runs ? gpu.colour_stamp : 0;
    const unsigned cover_stamp = covering ? shape.cover_stamp : 0;
    if (f.made && std::equal(mvp, mvp + 16, f.mvp) && width == f.width && height == f.height &&
        shape.stamp == f.shape_stamp && colour_stamp == f.colour_stamp && centre_cull == f.cull &&
        covering == f.covering && cover_stamp == f.cover_stamp)
        return;
    std::copy(mvp, mvp + 16, f.mvp);
    f.width = width, f.height = height, f.shape_stamp = shape.stamp, f.colour_stamp = colour_stamp, f.cull = centre_cull;
    f.covering = covering, f.cover_stamp = cover_stamp;
    // Runs of triangles, two per drawn element.
    std::vector<colour_run> runs;
    if (by_runs)
        for (const colour_run& r : gpu.runs) runs.push_back(colour_run{2 * r.first, 2 * r.count, r.band});
    else
        runs.push_back(colour_run{0, 2 * static_cast<int>(idx.elements.size()), 0});
    const bool cut = covering && !shape.cover.spans.empty();
    if (cut) {
        cut_covered_runs(runs, shape.cover.spans, cut_runs);
        runs.swap(cut_runs);
    }
    bool found_from_pixels = false;
    if (at_origin && width > 0 && height > 0) {
        // Where the triangles outnumber the pixels, they are found from the pixels.
        const bool from_pixels =
            centre_cull == 1 && idx.triangles.size() / 3 > static_cast<std::size_t>(width) * height;
        if (from_pixels && f.buckets_stamp != shape.stamp) {
            build_triangle_buckets(idx.triangles, shape.xy.data(), f.buckets);
            f.buckets_stamp = shape.stamp;
        }
        found_from_pixels = from_pixels && centre_triangles(idx.triangles, f.buckets, shape.xy.data(), runs, mvp,
                                                            width, height, f.kept, f.runs);
        if (!found_from_pixels) {
            project_nodes(shape.xy.data(), node_count, mvp, width, height, f.screen);
            covering_triangles(idx.triangles, runs, f.screen, f.kept, f.runs);
        }
    } else {
        f.kept = idx.triangles;
        f.runs = runs;
    }
    f.lined = cut ? put_covered_last(f.kept, f.runs, covered_kept) : 0;
    f.made = true;
    ++f.kept_stamp;
    // Sparse: each kept corner far from the last in the node arrays.
    f.unrolled = found_from_pixels && unroll_share * f.kept.size() < static_cast<std::size_t>(node_count);
    if (!f.unrolled) {
        upload(GL_ELEMENT_ARRAY_BUFFER, f.buffer, f.kept.data(),
               static_cast<GLsizeiptr>(f.kept.size() * sizeof(unsigned)));
        return;
    }
    corner_values(f.kept, shape.xy.data(), 2, corner_copy);
    upload(GL_ARRAY_BUFFER, f.corner_xy, corner_copy.data(), static_cast<GLsizeiptr>(corner_copy.size() * sizeof(float)));
}

// The colours by node of an unrolled fill's corners, copied again when the
// fill or the colours changed since. Read where GL keeps the node colours, so
// this side holds no copy of them; through a copy where GL cannot map them.
void refresh_corner_colours(fill_filter& f)
{
    if (f.rgb_kept == f.kept_stamp && f.rgb_colours == gpu.colour_stamp && f.corner_rgb.id != 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, gpu.node_rgb.id);
    const GLsizeiptr bytes = gpu.node_rgb.bytes;
    const void* mapped = bytes > 0 ? glMapBufferRange(GL_ARRAY_BUFFER, 0, bytes, GL_MAP_READ_BIT) : nullptr;
    if (mapped != nullptr) {
        corner_values(f.kept, static_cast<const float*>(mapped), 3, corner_copy);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {
        std::vector<float> all(static_cast<std::size_t>(bytes) / sizeof(float));
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, bytes, all.data());
        corner_values(f.kept, all.data(), 3, corner_copy);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    upload(GL_ARRAY_BUFFER, f.corner_rgb, corner_copy.data(), static_cast<GLsizeiptr>(corner_copy.size() * sizeof(float)));
    f.rgb_kept = f.kept_stamp, f.rgb_colours = gpu.colour_stamp;
}

// The outline of a shape as joined lines, made again when the shape, the
// model, the scale or the use of the cover changes.
void refresh_lines(shape_cache& shape, const mesh_indices& idx, bool cover)
{
    wait_lines(shape);
    const double limit = outline_tolerance(shape);
    if (shape.joined_stamp != shape.stamp || shape.joined_generation != idx_generation ||
        !tolerance_serves(shape.joined_tolerance, limit) || shape.joined_cover != cover) {
        const double tolerance = joining_tolerance(limit);
        wait_for_joinings();  // the other shape's, for the lists
        join_outline(shape, idx, connectivity, node_count, tolerance, cover);
        shape.joined_stamp = shape.stamp, shape.joined_generation = idx_generation, shape.joined_tolerance = tolerance;
        shape.joined_cover = cover;
        ++shape.cover_stamp;
        shape.uploaded = false;
    }
    if (shape.uploaded) return;
    upload(GL_ELEMENT_ARRAY_BUFFER, shape.lines, shape.joined.data(),
           static_cast<GLsizeiptr>(shape.joined.size() * sizeof(unsigned)));
    shape.uploaded = true;
}

enum class fill { none, plain, by_node, by_runs };

const GLvoid* at_index(std::size_t first) { return reinterpret_cast<const GLvoid*>(first * sizeof(unsigned)); }

long primitives_since_flush = 0;  // handed to GL since the renderer was last asked to rasterize

// Draws COUNT indices from FIRST over nodes 0 to LAST (the range spares the
// driver a scan for the smallest and largest index), or with `unrolled` the
// COUNT vertices from FIRST of the vertex arrays, asking GL to start on
// what it has every flush_batch_primitives: a software renderer then
// rasterizes one batch on its own threads while this thread prepares the
// next, instead of all at the end.
void draw_in_batches(GLenum mode, GLuint last, GLsizei count, std::size_t first, bool unrolled = false)
{
    const GLsizei per = mode == GL_LINES ? 2 : 3;
    while (count > 0) {
        GLsizei n = count;
        if (flush_batch_primitives > 0)
            n = static_cast<GLsizei>(std::min<long>(count, per * (flush_batch_primitives - primitives_since_flush)));
        if (unrolled)
            glDrawArrays(mode, static_cast<GLint>(first), n);
        else
            glDrawRangeElements(mode, 0, last, n, GL_UNSIGNED_INT, at_index(first));
        first += static_cast<std::size_t>(n), count -= n;
        primitives_since_flush += n / per;
        if (flush_batch_primitives > 0 && primitives_since_flush >= flush_batch_primitives) {
            glFlush();
            primitives_since_flush = 0;
        }
    }
}

// One mesh from the shared nodes, in layers: the fill, then the outline of
// every edge once, straight runs of edges as single lines. Elements under
// their own outline are painted by the fill in the outline's colour, after
// the others (as the outline goes over every fill of its mesh), and only
// the edges on the border of such regions are lines. A filter of the
// outlines would be another edge buffer, and lines drawn over the fill
// another layer after the outline.
void array_mesh(shape_cache& shape, fill how, const GLfloat* line_color)
{
    const mesh_indices& idx = cached;
    const GLuint last = node_count > 0 ? static_cast<GLuint>(node_count - 1) : 0;
    const bool outlined = !(solid_flag == 1 && outline_mode == outline_none);  // else no pass over the elements for one
    // Every edge once from the shape's joined lines, unless the outline choice keeps
    // only some elements' outlines (those change with the view and stay client-side)
    // or an animation changes the shape at every frame (joining would cost more than it saves).
    const std::vector<unsigned char>* shown = outlined ? frame_outline_mask(idx, shape.from) : nullptr;
    const bool joined = outlined && shown == nullptr && animation_flag != 1;
    const bool covering = joined && covers_outlines();
    if (joined) refresh_lines(shape, idx, covering);  // before the fill, which paints what they leave out
    glBindBuffer(GL_ARRAY_BUFFER, shape.buffer.id);
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
    if (solid_flag == 1) {
        refresh_fill(shape, idx, how == fill::by_runs, covering);
        fill_filter& f = shape.fill;
        if (f.unrolled) {
            glBindBuffer(GL_ARRAY_BUFFER, f.corner_xy.id);
            glVertexPointer(2, GL_FLOAT, 0, nullptr);
        } else {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, f.buffer.id);
        }
        glNormal3f(0.0f, 0.0f, -1.0f);
        if (how == fill::plain) glColor3fv(band_colors[8]);
        if (how == fill::by_node) {
            if (f.unrolled) refresh_corner_colours(f);
            glEnableClientState(GL_COLOR_ARRAY);
            glBindBuffer(GL_ARRAY_BUFFER, f.unrolled ? f.corner_rgb.id : gpu.node_rgb.id);
            glColorPointer(3, GL_FLOAT, 0, nullptr);
        }
        // Runs in element order keep a later element drawn over an earlier one.
        for (const colour_run& r : f.runs) {
            if (how == fill::by_runs) glColor3fv(band_colors[r.band]);
            draw_in_batches(GL_TRIANGLES, last, 3 * r.count, 3 * static_cast<std::size_t>(r.first), f.unrolled);
        }
        if (how == fill::by_node) glDisableClientState(GL_COLOR_ARRAY);
        if (f.lined > 0) {
            glColor3fv(line_color);
            const std::size_t lined = f.lined, first = f.kept.size() / 3 - lined;
            draw_in_batches(GL_TRIANGLES, last, static_cast<GLsizei>(3 * lined), 3 * first, f.unrolled);
        }
        if (f.unrolled) {  // the lines below are drawn over the shape's nodes
            glBindBuffer(GL_ARRAY_BUFFER, shape.buffer.id);
            glVertexPointer(2, GL_FLOAT, 0, nullptr);
        }
    }
    if (!outlined) return;
    const over_the_fill over;
    glColor3fv(line_color);
    if (joined) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, shape.lines.id);
        draw_in_batches(GL_LINES, last, static_cast<GLsizei>(shape.joined.size()), 0);
        return;
    }
    if (shown == nullptr) {
        if (gpu.edges.id == 0 || gpu.edges_generation != idx_generation) {
            upload(GL_ELEMENT_ARRAY_BUFFER, gpu.edges, idx.edges.data(),
                   static_cast<GLsizeiptr>(idx.edges.size() * sizeof(unsigned)));
            gpu.edges_generation = idx_generation;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.edges.id);
        draw_in_batches(GL_LINES, last, static_cast<GLsizei>(idx.edges.size()), 0);
        return;
    }
    shown_outline_indices(idx, connectivity, *shown, shown_lines);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (!shown_lines.empty())
        glDrawRangeElements(GL_LINES, 0, last, static_cast<GLsizei>(shown_lines.size()), GL_UNSIGNED_INT,
                            shown_lines.data());
}

void array_meshes(meshes drawn, bool lit)
{
    const mesh_indices& idx = mesh_index_arrays();
    if (idx.elements.empty()) return;
    if (drawn.after) refresh_shape(gpu.after, coords_after);
    if (drawn.before) refresh_shape(gpu.before, coords_before);
    fill colours = fill::none;
    if (!lit && solid_flag == 1) {
        colours = code_colours_by_node(color_choice) ? fill::by_node : fill::by_runs;
        refresh_colours(idx, colours == fill::by_node);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    pull_fill(deformed_fill);
    if (drawn.after) array_mesh(gpu.after, colours, black_color);
    if (!lit && before_plain_flag == 1 && colours != fill::none) colours = fill::plain;
    pull_fill(undeformed_fill);
    if (drawn.before) array_mesh(gpu.before, colours, before_line_color);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void draw_elements(meshes drawn, bool lit)
{
    // The transform the elements are drawn with: what outline choices and clicks measure against.
    frame_matrices = read_view_matrices();
    if (!drawn.after && !drawn.before) return;
    glEnable(GL_POLYGON_OFFSET_FILL);
    if (immediate_mesh_path == 1)
        immediate_meshes(drawn, lit);
    else
        array_meshes(drawn, lit);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void node_point(const double* xy, int node)
{
    if (node < 0 || node >= node_count) return;  // no such node: nothing to mark
    const over_the_fill over;  // the whole square, however the mesh is tilted
    const long m = node;
    glColor3fv(yellow_color);
    glBegin(GL_POINTS);
    glVertex3f(static_cast<float>(xy[2 * m]), static_cast<float>(xy[2 * m + 1]), 0.0f);
    glEnd();
}

}  // namespace

void draw_mesh_bands()
{
    const meshes drawn = correct_mesh_flags();
    if (mesh_has_contours(false) || mesh_has_contours(true)) {
        // Each mesh with its lines, so that the undeformed one covers the deformed one's lines too.
        draw_elements({drawn.after, false}, false);
        if (drawn.after && mesh_has_contours(false)) draw_contour_lines(coords_after);
        draw_elements({false, drawn.before}, false);
        if (drawn.before && mesh_has_contours(true)) draw_contour_lines(coords_before);
    } else {
        draw_elements(drawn, false);
    }
    draw_line_over_mesh();
    if (color_choice == code_node) {
        glPointSize(8.0f);
        if (drawn.after) node_point(coords_after, node_choice);
        if (drawn.before) node_point(coords_before, node_choice);
    }
    // A clicked node, marked over any colouring until the next click or a reload.
    if (picked_node >= 0 && picked_generation == model_generation) {
        glPointSize(8.0f);
        if (drawn.after) node_point(coords_after, picked_node);
        if (drawn.before) node_point(coords_before, picked_node);
    }
}

void draw_mesh_lit()
{
    const meshes drawn = correct_mesh_flags();
    glMaterialfv(GL_FRONT, GL_AMBIENT, mesh_ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, mesh_diffuse);
    draw_elements(drawn, true);
    draw_line_over_mesh();
}

void draw_mesh_frame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    primitives_since_flush = 0;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(static_cast<float>(pos_x), static_cast<float>(pos_y), static_cast<float>(pos_z));
    glRotatef(static_cast<float>(angle_x), 1.0f, 0.0f, 0.0f);
    glRotatef(static_cast<float>(angle_y), 0.0f, 1.0f, 0.0f);
    glRotatef(static_cast<float>(angle_z), 0.0f, 0.0f, 1.0f);
    glPointSize(8.0f);
    if (axes_flag == 1) glCallList(axes_list);
    const boundary_set b = current_boundary_set();
    if (applied_disp_flag == 1) {
        if (before_flag == 1) glCallList(prescribed_disp_list);
        if (after_flag == 1 && coords_after != nullptr) draw_prescribed(b, coords_after);
    }
    if (applied_force_flag == 1) {
        if (before_flag == 1) glCallList(force_list);
        if (after_flag == 1 && coords_after != nullptr && force_arrow_tails != nullptr)
            draw_forces(b, coords_after, force_arrow_tails);
    }
    glPushMatrix();
    glLineWidth(2.0f);
    if (lit_flag == 1)
        draw_mesh_lit();
    else
        draw_mesh_bands();
    glPopMatrix();
    glFlush();
}
