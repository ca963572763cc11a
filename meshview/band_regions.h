// Fills of many triangles as few shapes: the triangles of each colour band
// merged into regions traced along their boundaries, so a picture of a
// million elements holds a few dozen outlines instead of two million
// triangles. Regions are stacked: the region of band k covers every triangle
// of band k or above, and painting them from the lowest band up gives every
// triangle its own colour, while a boundary between two bands is drawn once,
// by the upper region, over the lower one (no seam where the background
// could show through between two fills).
#pragma once
#include <vector>

constexpr unsigned char no_band = 255;  // a triangle left out of every region

struct band_region {
    int band = 0;                     // the lowest band it covers
    std::vector<float> xy;            // points of its closed loops, x, y each
    std::vector<unsigned> loop_ends;  // the point after each loop's last
};

// The stacked regions of the bands present, lowest first. `triangles` holds
// three node indices a triangle, all oriented alike (as a mesh's elements
// are); `bands` one band a triangle (0 to 8, or no_band). `xy` gives each
// node's position on the page; a triangle with a position that is not a
// number is left out. Loops are thinned where dropping points moves no part
// of them more than `tolerance` (a share of a pixel): the staircase of
// element edges along a smooth band boundary becomes a few points.
void merge_band_regions(const std::vector<unsigned>& triangles, const std::vector<unsigned char>& bands,
                        const std::vector<float>& xy, double tolerance, std::vector<band_region>& out);
