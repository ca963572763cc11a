// The vector pictures through cairo's PDF, SVG and PostScript surfaces, the
// texts in DejaVu Sans Mono through FreeType, and in SVG as <text> elements
// added with libxml2 (cairo's SVG surface would write glyph outlines).
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "meshview/vector_file.h"
#include "model/safe_write.h"

const char* const picture_font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

namespace {

struct format_row {
    picture_format format;
    const char* name;
    const char* extension;
};
const format_row format_rows[] = {{picture_format::png, "png", ".png"},
                                  {picture_format::pdf, "pdf", ".pdf"},
                                  {picture_format::svg, "svg", ".svg"},
                                  {picture_format::eps, "eps", ".eps"}};

bool same_letters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The font, opened once for the run: cairo keeps faces in caches of its own.
struct picture_font {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* cairo_face = nullptr;
    std::string problem;
};

const picture_font& font()
{
    static picture_font f = [] {
        picture_font p;
        if (FT_Init_FreeType(&p.library) != 0) {
            p.problem = "FreeType could not start";
            return p;
        }
        if (FT_New_Face(p.library, picture_font_path, 0, &p.face) != 0) {
            p.problem = std::string("cannot read the font ") + picture_font_path + " (Debian package fonts-dejavu-core)";
            p.face = nullptr;
            return p;
        }
        p.cairo_face = cairo_ft_font_face_create_for_ft_face(p.face, 0);
        return p;
    }();
    return f;
}

// The text as FreeType sets it in the raster pictures: the em sized so a
// digit advances `advance` pixels, each glyph at the hinted advance of the one before.
struct set_text {
    double pixels = 0;
    std::vector<cairo_glyph_t> glyphs;
    std::string utf8;
    std::vector<cairo_text_cluster_t> clusters;
};

set_text lay_out(const scene_item& t)
{
    set_text s;
    FT_Face face = font().face;
    FT_Set_Pixel_Sizes(face, 0, 64);
    if (FT_Load_Char(face, '0', FT_LOAD_DEFAULT) != 0 || face->glyph->advance.x <= 0) return s;
    const double at_64 = face->glyph->advance.x / 64.0;
    const FT_UInt pixels = static_cast<FT_UInt>(std::floor(64.0 * t.size / at_64));
    s.pixels = pixels > 1 ? pixels : 1;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(s.pixels));
    double pen = t.xy[0];
    for (unsigned char c : t.words) {
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) continue;
        s.glyphs.push_back({FT_Get_Char_Index(face, c), static_cast<double>(std::lround(pen)), t.xy[1]});
        // Bytes are Latin-1 characters, as the raster pictures read them.
        const int bytes = c < 0x80 ? 1 : 2;
        if (c < 0x80) {
            s.utf8 += static_cast<char>(c);
        } else {
            s.utf8 += static_cast<char>(0xC0 | (c >> 6));
            s.utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
        s.clusters.push_back({bytes, 1});
        pen += face->glyph->advance.x / 64.0;
    }
    return s;
}

void path_of_loops(cairo_t* cr, const scene_item& f)
{
    std::size_t start = 0;
    for (unsigned end : f.loop_ends) {
        for (std::size_t i = start; i < end; ++i) {
            if (i == start)
                cairo_move_to(cr, f.xy[2 * i], f.xy[2 * i + 1]);
            else
                cairo_line_to(cr, f.xy[2 * i], f.xy[2 * i + 1]);
        }
        cairo_close_path(cr);
        start = end;
    }
}

// A blend's triangle grown by half a pixel across each side (scaled about its
// incentre, slivers by at most a pixel and a half at a corner): neighbouring
// blends overlap a little instead of meeting in a seam that a reader's
// smoothing would let the colour beneath show through.
void grown_triangle(const float* p, double (&out)[6])
{
    const double a = std::hypot(p[2] - p[4], p[3] - p[5]), b = std::hypot(p[4] - p[0], p[5] - p[1]),
                 c = std::hypot(p[0] - p[2], p[1] - p[3]), sum = a + b + c;
    const double area = 0.5 * std::abs((p[2] - p[0]) * (p[5] - p[1]) - (p[4] - p[0]) * (p[3] - p[1]));
    for (int k = 0; k < 6; ++k) out[k] = p[k];
    if (!(sum > 0) || !(area > 0)) return;
    const double ix = (a * p[0] + b * p[2] + c * p[4]) / sum, iy = (a * p[1] + b * p[3] + c * p[5]) / sum;
    const double r = 2 * area / sum;
    double f = (r + 0.5) / r;
    for (int k = 0; k < 3; ++k) {
        const double reach = std::hypot(p[2 * k] - ix, p[2 * k + 1] - iy);
        if (reach * (f - 1) > 1.5) f = 1 + 1.5 / reach;
    }
    for (int k = 0; k < 3; ++k) out[2 * k] = ix + f * (p[2 * k] - ix), out[2 * k + 1] = iy + f * (p[2 * k + 1] - iy);
}

bool same_rgb(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// One colour blend over a triangle whose corners have two colours: constant
// along the side of the pair, so exactly a linear gradient across it.
bool linear_blend(cairo_t* cr, const float* p, const float* c)
{
    int odd = -1;
    for (int k = 0; k < 3; ++k)
        if (same_rgb(c + 3 * ((k + 1) % 3), c + 3 * ((k + 2) % 3)) && !same_rgb(c + 3 * k, c + 3 * ((k + 1) % 3))) odd = k;
    if (odd < 0) return false;
    const float* a = p + 2 * ((odd + 1) % 3);
    const float* b = p + 2 * ((odd + 2) % 3);
    const float* q = p + 2 * odd;
    const double dx = b[0] - a[0], dy = b[1] - a[1], len2 = dx * dx + dy * dy;
    if (len2 == 0) return false;
    const double t = ((q[0] - a[0]) * dx + (q[1] - a[1]) * dy) / len2;
    const double fx = a[0] + t * dx, fy = a[1] + t * dy;  // the foot of the odd corner on the pair's side
    cairo_pattern_t* g = cairo_pattern_create_linear(q[0], q[1], fx, fy);
    const float* near = c + 3 * odd;
    const float* far = c + 3 * ((odd + 1) % 3);
    cairo_pattern_add_color_stop_rgb(g, 0, near[0], near[1], near[2]);
    cairo_pattern_add_color_stop_rgb(g, 1, far[0], far[1], far[2]);
    double grown[6];
    grown_triangle(p, grown);
    cairo_move_to(cr, grown[0], grown[1]);
    cairo_line_to(cr, grown[2], grown[3]);
    cairo_line_to(cr, grown[4], grown[5]);
    cairo_close_path(cr);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    return true;
}

void add_patch(cairo_pattern_t* mesh, const float* p, const float* c)
{
    double grown[6];
    grown_triangle(p, grown);
    cairo_mesh_pattern_begin_patch(mesh);
    cairo_mesh_pattern_move_to(mesh, grown[0], grown[1]);
    cairo_mesh_pattern_line_to(mesh, grown[2], grown[3]);
    cairo_mesh_pattern_line_to(mesh, grown[4], grown[5]);
    for (int k = 0; k < 3; ++k) cairo_mesh_pattern_set_corner_color_rgb(mesh, k, c[3 * k], c[3 * k + 1], c[3 * k + 2]);
    cairo_mesh_pattern_end_patch(mesh);
}

// Blends as GL shades them, the colour of each point its corners' mix by
// the point's place in the triangle: a linear gradient where two corners
// share a colour (exact, and drawn exactly by every reader), the rest as
// one mesh of triangles with a colour at each corner, which PDF and
// PostScript hold as such; SVG has no such meshes, and cairo embeds that
// part as a picture.
void paint_blends(cairo_t* cr, const scene_item& b)
{
    const std::size_t n = b.xy.size() / 6;
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    int patches = 0;
    for (std::size_t t = 0; t < n; ++t) {
        const float* p = &b.xy[6 * t];
        const float* c = &b.corner_rgb[9 * t];
        if (linear_blend(cr, p, c)) continue;
        add_patch(mesh, p, c);
        ++patches;
    }
    if (patches > 0) {
        cairo_set_source(cr, mesh);
        cairo_paint(cr);
    }
    cairo_pattern_destroy(mesh);
}

void paint(cairo_t* cr, const vector_scene& scene, picture_format format)
{
    cairo_set_font_face(cr, font().cairo_face);
    for (const scene_item& item : scene.items) {
        cairo_set_source_rgb(cr, item.rgb[0], item.rgb[1], item.rgb[2]);
        switch (item.kind) {
        case scene_item::fill:
            path_of_loops(cr, item);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_fill(cr);
            break;
        case scene_item::blends: paint_blends(cr, item); break;
        case scene_item::lines:
            for (std::size_t i = 0; i + 3 < item.xy.size(); i += 4) {
                cairo_move_to(cr, item.xy[i], item.xy[i + 1]);
                cairo_line_to(cr, item.xy[i + 2], item.xy[i + 3]);
            }
            cairo_set_line_width(cr, item.size);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            cairo_stroke(cr);
            break;
        case scene_item::squares:
            for (std::size_t i = 0; i + 1 < item.xy.size(); i += 2)
                cairo_rectangle(cr, item.xy[i] - item.size / 2, item.xy[i + 1] - item.size / 2, item.size, item.size);
            cairo_fill(cr);
            break;
        case scene_item::text:
            if (format == picture_format::svg) break;  // as <text>, after cairo is done
            {
                const set_text s = lay_out(item);
                if (s.glyphs.empty()) break;
                cairo_set_font_size(cr, s.pixels);
                cairo_show_text_glyphs(cr, s.utf8.c_str(), static_cast<int>(s.utf8.size()), s.glyphs.data(),
                                       static_cast<int>(s.glyphs.size()), s.clusters.data(),
                                       static_cast<int>(s.clusters.size()), cairo_text_cluster_flags_t(0));
            }
            break;
        }
    }
}

std::string hex_colour(const float* rgb)
{
    char out[8];
    auto byte = [](float f) { return static_cast<int>(std::lround(std::fmin(1.0f, std::fmax(0.0f, f)) * 255.0f)); };
    std::snprintf(out, sizeof out, "#%02x%02x%02x", byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
    return out;
}

// cairo's SVG with the scene's texts as <text> elements at the places and
// sizes of the raster pictures, each character where FreeType sets it.
bool add_svg_texts(const vector_scene& scene, std::string& svg, std::string* error)
{
    xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "picture.svg", nullptr, XML_PARSE_NONET);
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (root == nullptr) {
        if (doc) xmlFreeDoc(doc);
        *error = "cairo wrote an SVG that libxml2 cannot read";
        return false;
    }
    const xmlChar* family = reinterpret_cast<const xmlChar*>("DejaVu Sans Mono, monospace");
    for (const scene_item& item : scene.items) {
        if (item.kind != scene_item::text) continue;
        const set_text s = lay_out(item);
        if (s.glyphs.empty()) continue;
        std::string xs;
        for (const cairo_glyph_t& g : s.glyphs) xs += (xs.empty() ? "" : " ") + std::to_string(static_cast<long>(g.x));
        xmlNodePtr t = xmlNewTextChild(root, root->ns, reinterpret_cast<const xmlChar*>("text"),
                                       reinterpret_cast<const xmlChar*>(s.utf8.c_str()));
        auto set = [&](const char* name, const std::string& value) {
            xmlSetProp(t, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(value.c_str()));
        };
        set("x", xs);
        char y[32];
        std::snprintf(y, sizeof y, "%g", item.xy[1]);
        set("y", y);
        xmlSetProp(t, reinterpret_cast<const xmlChar*>("font-family"), family);
        set("font-size", std::to_string(static_cast<int>(s.pixels)) + "px");
        set("fill", hex_colour(item.rgb));
        set("xml:space", "preserve");
    }
    xmlChar* bytes = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &bytes, &size, "UTF-8");
    svg.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    xmlFree(bytes);
    xmlFreeDoc(doc);
    return true;
}

struct sink {
    AtomicFile* file = nullptr;  // PDF and EPS go straight to the file
    std::string* bytes = nullptr;  // SVG is held for its texts
    std::string error;
    bool failed = false;
};

cairo_status_t write_bytes(void* closure, const unsigned char* data, unsigned int length)
{
    sink& s = *static_cast<sink*>(closure);
    if (s.failed) return CAIRO_STATUS_WRITE_ERROR;
    if (s.bytes != nullptr) {
        s.bytes->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    }
    if (!s.file->write(std::string_view(reinterpret_cast<const char*>(data), length), &s.error)) {
        s.failed = true;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool format_of_path(std::string_view path, picture_format* format)
{
    const std::size_t slash = path.rfind('/'), dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return false;
    for (const format_row& r : format_rows)
        if (same_letters(path.substr(dot), r.extension)) {
            *format = r.format;
            return true;
        }
    return false;
}

bool format_named(std::string_view name, picture_format* format)
{
    for (const format_row& r : format_rows)
        if (name == r.name) {
            *format = r.format;
            return true;
        }
    return false;
}

const char* format_name(picture_format format)
{
    for (const format_row& r : format_rows)
        if (r.format == format) return r.name;
    return "png";
}

const char* format_extension(picture_format format)
{
    for (const format_row& r : format_rows)
        if (r.format == format) return r.extension;
    return ".png";
}

bool write_vector_picture(const vector_scene& scene, picture_format format, const std::string& path,
                          std::string* error)
{
    if (format == picture_format::png) {
        *error = "a PNG is not a vector picture";
        return false;
    }
    if (font().face == nullptr) {
        *error = font().problem;
        return false;
    }
    AtomicFile file;
    if (!file.open(path, error)) return false;
    std::string svg;
    sink out;
    out.file = &file;
    if (format == picture_format::svg) out.bytes = &svg;
    const double w = scene.width > 0 ? scene.width : 1, h = scene.height > 0 ? scene.height : 1;
    cairo_surface_t* surface = nullptr;
    switch (format) {
    case picture_format::pdf:
        surface = cairo_pdf_surface_create_for_stream(write_bytes, &out, w, h);
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "TELDRA");
        break;
    case picture_format::svg:
        surface = cairo_svg_surface_create_for_stream(write_bytes, &out, w, h);
        cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
        break;
    case picture_format::eps:
        surface = cairo_ps_surface_create_for_stream(write_bytes, &out, w, h);
        cairo_ps_surface_set_eps(surface, 1);
        cairo_ps_surface_dsc_comment(surface, "%%Title: TELDRA picture");
        break;
    case picture_format::png: break;
    }
    // Where cairo must draw a part as pixels (SVG blends over three colours), four per picture pixel.
    cairo_surface_set_fallback_resolution(surface, 288, 288);
    cairo_t* cr = cairo_create(surface);
    paint(cr, scene, format);
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t finished = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (out.failed) {
        *error = out.error;
        return false;
    }
    if (drawn != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS) {
        *error = std::string("cairo could not draw the picture: ") +
                 cairo_status_to_string(drawn != CAIRO_STATUS_SUCCESS ? drawn : finished);
        return false;
    }
    if (format == picture_format::svg && (!add_svg_texts(scene, svg, error) || !file.write(svg, error))) return false;
    return file.commit(error);
}
