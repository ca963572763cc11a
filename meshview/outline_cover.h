// Outlines of elements smaller than the lines themselves. A 2-pixel line
// covers every pixel centre within a pixel of it across its run, so an
// element no wider than about a pixel lies wholly under its own outline:
// where a large model's elements are all that small, their outlines make a
// solid region of the outline colour. The fill, already reduced to the
// triangles that cover a pixel centre, paints such elements in the outline
// colour, and of their edges only those on the region's border are drawn as
// lines: the outline pass then costs what the window's pixels cost, not
// what the model's edges do. Found without GL, once a shape and scale.
#pragma once
#include <cstddef>
#include <vector>

#include "meshview/mesh_arrays.h"

// Pixels an element may span across (the width of its hull) and still lie
// under its own outline: every point of it is then within 0.625 pixel of a
// side, and a 2-pixel line reaches at least 0.707 pixel from its middle
// across whatever its slope (a pixel along the screen's nearer axis).
constexpr double cover_span = 1.25;

struct outline_cover {
    std::vector<colour_run> spans;  // covered slots as triangle runs (first triangle, count; band unused)
    std::vector<unsigned> edges;    // the edges still drawn as lines, as mesh_indices::edges; all of them when `spans` is empty
    std::size_t covered = 0;        // covered slots
};

// Finds the slots of `indices` under their own outline when a pixel spans at
// least `pixel` model units anywhere on the shape xy: convex elements no
// wider than cover_span pixels. The edges still drawn are those with an
// element that is not covered and those that are not inner edges gone
// along one way by one covered element and back by another: the mesh's
// border, and the sides of elements given twice or turned over against
// their neighbours. Nothing is covered for pixel <= 0.
void find_outline_cover(const mesh_indices& indices, const int* connectivity, const float* xy, int node_count,
                        double pixel, outline_cover& out);

// The edges a frame draws as lines under `cover`.
const std::vector<unsigned>& drawn_edges(const mesh_indices& indices, const outline_cover& cover);

// Marks the pieces of `runs` (triangle runs, as the fill draws them) that fall
// on covered spans with band covered_band, cutting runs where spans begin and end.
constexpr int covered_band = -1;
void cut_covered_runs(const std::vector<colour_run>& runs, const std::vector<colour_run>& spans,
                      std::vector<colour_run>& out);

// Reorders the kept triangles (3 indices each) so that those of covered_band
// runs come last, in order, and the others keep their order and bands (runs of
// one band that come to touch are merged). Returns the covered triangles'
// count; they start at triangle kept_runs' end. `scratch` is working room.
std::size_t put_covered_last(std::vector<unsigned>& kept, std::vector<colour_run>& kept_runs,
                             std::vector<unsigned>& scratch);
