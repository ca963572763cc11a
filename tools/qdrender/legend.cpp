/*
 * Turns the panel's geometry into a raster legend in three stages. layout_legend sets the shared
 * panel layout for a strip height and converts its upward coordinates to rows counted from the
 * top. The resulting char_advance sizes the face in legend_font::open, which must succeed before
 * any text is drawn. draw_legend then paints background, swatches and text into the canvas, taking
 * title and labels from the panel's globals as they stand at that moment, so panel_refresh has to
 * run first.
 */
#include "tools/qdrender/legend.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

#include "analysis/analysis_state.h"
#include "meshview/view_state.h"
#include "panel/panel_state.h"


namespace {

// The panel's stroke font advances 104.76 font units per character, drawn at 0.1 * panel_scale.
constexpr double stroke_advance = 104.76;
// The panel's scale area at scale 1 fits in the bottom 320 rows of the panel.
constexpr int scale_area_height = 320;

// Expects f in 0 to 1, since a larger value would wrap in the cast; 0.5 gives 127.5, which rounds
// to 128.
std::uint8_t byte_of(float f) { return static_cast<std::uint8_t>(std::lround(f * 255.0f)); }

// Pixel rows (or columns) whose centres lie in [a, b).
int first_pixel(double a) { return static_cast<int>(std::ceil(a - 0.5)); }

}  // namespace

legend_layout layout_legend(int height)
{
    legend_layout l;
    l.height = height;
    // A strip of 160 rows gives 0.5; from 320 rows up the factor stays 1, so the legend never
    // grows past design size.
    const double fit = height < scale_area_height ? static_cast<double>(height) / scale_area_height : 1.0;
    panel_layout_reshape(panel_base_width, static_cast<int>(std::lround(panel_base_height * fit)));
    panel_layout_redraw();
    const double s = panel_scale;
    l.scale = s;
    // The strip shows the panel from the scale area's bottom edge upwards,
    // centred when the strip is taller than the area.
    int lift = (height - static_cast<int>(std::lround(scale_area_height * s))) / 2;
    // When the area is taller than the strip, its bottom edge stays in place and the excess is
    // lost at the top.
    if (lift < 0) lift = 0;
    const int bottom = scale_bottom - lift;  // panel y of the strip's bottom edge
    const int pad = static_cast<int>(10 * s);
    const int left = scale_text_x - pad;      // panel x of the strip's left edge
    const int swatch_side = static_cast<int>(30 * s);
    l.width = swatch_x + swatch_side + pad - left;
    // With height 400 and bottom 100, panel y 100 maps to row 400 and panel y 500 to row 0.
    auto row = [&](double panel_y) { return height - (panel_y - bottom); };  // panel y to a row edge from the top
    l.text_x = scale_text_x - left;
    l.title_baseline = static_cast<int>(row(row_baseline[27]));
    for (int k = 0; k < scale_label_count; ++k) l.label_baseline[k] = static_cast<int>(row(row_baseline[29 + k] + 10));
    l.swatch_left = first_pixel(swatch_x - left);
    l.swatch_right = first_pixel(swatch_x - left + 30 * s);
    for (int b = 0; b < band_count; ++b) {
        const double y0 = swatch_y + 30 * s * b, y1 = y0 + 30 * s;  // panel y, upwards
        // Panel y grows upwards, so the higher edge y1 becomes the top row and band 0 lies lowest.
        // Neighbouring bands share an edge and round it alike, leaving no gap or overlap.
        l.swatch_top[b] = first_pixel(row(y1));
        l.swatch_bottom[b] = first_pixel(row(y0));
    }
    l.char_advance = stroke_advance * panel_text_scale;
    return l;
}

legend_font::~legend_font()
{
    // The face goes first, because FT_Done_FreeType also destroys the faces its library still
    // owns.
    if (face_ != nullptr) FT_Done_Face(static_cast<FT_Face>(face_));
    if (library_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool legend_font::open(const char* path, double advance, std::string* error)
{
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        *error = "FreeType could not start";
        return false;
    }
    // Stored before the face is opened, so the destructor releases the library even if that fails.
    library_ = lib;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path, 0, &face) != 0) {
        *error = std::string("cannot read the font ") + path + " (Debian package fonts-dejavu-core)";
        return false;
    }
    face_ = face;
    // Size the em so one character advances as far as the panel's font does.
    FT_Set_Pixel_Sizes(face, 0, 64);
    // The digit's advance stands for every character, which suits a fixed-width font. A positive
    // advance also protects the division below.
    if (FT_Load_Char(face, '0', FT_LOAD_DEFAULT) != 0 || face->glyph->advance.x <= 0) {
        *error = std::string("the font ") + path + " has no digits";
        return false;
    }
    const double advance_at_64 = face->glyph->advance.x / 64.0;
    // Advances are in 1/64 pixel. If the digit advances 39 pixels at size 64 and 10.476 are
    // wanted, 17.19 is floored to 17.
    const FT_UInt pixels = static_cast<FT_UInt>(std::floor(64.0 * advance / advance_at_64));
    FT_Set_Pixel_Sizes(face, 0, pixels > 1 ? pixels : 1);
    return true;
}

void legend_font::draw(canvas& c, int x, int baseline, const char* text, const float rgb[3]) const
{
    FT_Face face = static_cast<FT_Face>(face_);
    // Kept fractional so that rounding each glyph's column does not add up along the text.
    double pen = x;
    for (const char* p = text; *p; ++p) {
        // Each byte is taken as one character code; a glyph that fails to load leaves the pen
        // where it was.
        if (FT_Load_Char(face, static_cast<unsigned char>(*p), FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        const int left = static_cast<int>(std::lround(pen)) + g->bitmap_left;
        const int top = baseline - g->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r) {
            const int y = top + static_cast<int>(r);
            if (y < 0 || y >= c.height) continue;
            for (unsigned col = 0; col < bm.width; ++col) {
                const int xx = left + static_cast<int>(col);
                if (xx < 0 || xx >= c.width) continue;
                const float a = bm.buffer[r * bm.pitch + col] / 255.0f;
                if (a == 0.0f) continue;
                std::uint8_t* px = c.at(xx, y);
                // Coverage 128 of white over black gives 128; full coverage replaces the pixel.
                for (int k = 0; k < 3; ++k) px[k] = static_cast<std::uint8_t>(std::lround(px[k] * (1 - a) + 255.0f * rgb[k] * a));
            }
        }
        pen += g->advance.x / 64.0;
    }
}

void draw_legend(canvas& c, int x0, const legend_layout& l, const legend_font& font, const std::string& note)
{
    // The panel's black background.
    for (int y = 0; y < l.height && y < c.height; ++y)
        for (int x = x0; x < x0 + l.width && x < c.width; ++x) {
            std::uint8_t* px = c.at(x, y);
            px[0] = px[1] = px[2] = 0;
        }
    for (int b = 0; b < band_count; ++b) {
        const std::uint8_t col[3] = {byte_of(band_colors[b][0]), byte_of(band_colors[b][1]), byte_of(band_colors[b][2])};
        for (int y = l.swatch_top[b]; y < l.swatch_bottom[b]; ++y) {
            if (y < 0 || y >= c.height) continue;
            for (int x = x0 + l.swatch_left; x < x0 + l.swatch_right && x < c.width; ++x)
                for (int k = 0; k < 3; ++k) c.at(x, y)[k] = col[k];
        }
    }
    font.draw(c, x0 + l.text_x, l.title_baseline, scale_title, white_color);
    // Mirrors the first label's row about the title: title 40 and label 60 put the note at 20.
    if (!note.empty())
        font.draw(c, x0 + l.text_x, 2 * l.title_baseline - l.label_baseline[0], note.c_str(), white_color);
    for (int k = 0; k < scale_label_count; ++k) font.draw(c, x0 + l.text_x, l.label_baseline[k], scale_labels[k], white_color);
}
