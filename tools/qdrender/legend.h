// The colour scale beside the mesh: the control panel's scale area (eight
// swatches, the title and the eighteen labels of panel_refresh) laid out by
// the panel's own geometry and rasterised with FreeType, without GL.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// An RGB picture, rows top first.
struct canvas {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // 3 * width * height bytes
    canvas() = default;
    canvas(int w, int h) : width(w), height(h), rgb(3 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}
    std::uint8_t* at(int x, int y) { return rgb.data() + 3 * (static_cast<std::size_t>(y) * width + x); }
};


// Where the legend's parts stand in a strip of the given height, from the
// panel's layout at the scale that fits the strip (the panel's own design
// size at most). x from the strip's left edge, y as rows from its top.
struct legend_layout {
    int width = 0, height = 0;  // the strip
    double scale = 1.0;         // panel_scale used
    int text_x = 0;             // left end of title and labels
    int title_baseline = 0;     // row of the title's baseline
    int label_baseline[18] = {};  // row of each label's baseline
    int swatch_left = 0, swatch_right = 0;  // columns covered by the swatches: left <= x < right
    int swatch_top[8] = {}, swatch_bottom[8] = {};  // rows covered by band b: top <= y < bottom
    double char_advance = 0.0;  // pixels per character of the panel's font at this scale
};
legend_layout layout_legend(int height);

class legend_font {
public:
    legend_font() = default;
    ~legend_font();
    legend_font(const legend_font&) = delete;
    legend_font& operator=(const legend_font&) = delete;
    // Opens the font at a size whose characters advance `advance` pixels.
    bool open(const char* path, double advance, std::string* error);
    // Draws text with its baseline on row `baseline`, from column x, in `rgb`, blended over the picture.
    void draw(canvas& c, int x, int baseline, const char* text, const float rgb[3]) const;

private:
    void* library_ = nullptr;  // FT_Library
    void* face_ = nullptr;     // FT_Face
};

// Draws the legend for the current view state (panel_refresh's title and
// labels, band_colors) into columns x0 .. x0 + layout.width of the canvas;
// a note (the amplification drawn) one line above the title.
void draw_legend(canvas& c, int x0, const legend_layout& layout, const legend_font& font,
                 const std::string& note = {});
