// A picture as shapes rather than pixels, for the PDF, SVG and EPS files:
// filled regions, colour blends over triangles, lines, square marks and
// texts, in pixels of the raster picture it stands for (x from the left edge,
// y from the top edge). Built without GL from the same state, transform and
// geometry the frame is drawn with; meshview/vector_file.h writes it out.
#pragma once
#include <string>
#include <vector>

#include "meshview/projection.h"
#include "meshview/view_matrices.h"

struct scene_item {
    enum kind_t { fill, blends, lines, squares, text };
    kind_t kind = fill;
    float rgb[3] = {0, 0, 0};  // colour of a fill, lines, squares or text
    float size = 0;            // line width, side of the squares, or a text's pixels per character
    // fill: the points of its closed loops (filled by the nonzero rule); blends:
    // 6 per triangle; lines: 4 per segment; squares: 2 per centre; text: its
    // left end and baseline.
    std::vector<float> xy;
    std::vector<unsigned> loop_ends;  // fill: the point after each loop's last
    std::vector<float> corner_rgb;    // blends: 9 per triangle, its corners' colours as the frame shades them
    std::string words;                // text
};

struct vector_scene {
    int width = 0, height = 0;  // the page, in pixels
    std::vector<scene_item> items;  // painted in this order

    scene_item& add(scene_item::kind_t kind, const float rgb[3], float size = 0);
    // A filled rectangle over columns x0 .. x1, rows y0 .. y1.
    void rectangle(double x0, double y0, double x1, double y1, const float rgb[3]);
    void words(double x, double baseline, double advance, const float rgb[3], const std::string& text);
};

// The frame the mesh window draws under the current view state (what
// draw_mesh_frame shows: markers, fills, outlines, contour lines, the line of
// values, node marks) over its grey background, for the transform m, whose
// viewport sets the page. Leaves frame_matrices at m, as a drawn frame would.
void add_mesh_frame(vector_scene& scene, const view_matrices& m);
