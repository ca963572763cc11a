// What the mesh drawing sends to GL, computed without GL: the corner band of
// every colour code, index arrays over the shared nodes, per-node colours and
// runs of same-coloured elements for the highlight codes.
#pragma once
#include <vector>

// Component 0..4 (xx, yy, xy, I, II) of the strain or the stress colour codes, -1 for the other codes.
int strain_component(int code);
int stress_component(int code);

// Band (index into band_colors) of corner j of element e, node m, under `code`;
// highlights use matl_choice and ele_choice. Out-of-table bands give 0.
int corner_band(int code, int e, int j, int m);

// The band tables corner_band reads under `code`, as qdset's selection
// (analysis/analysis_state.h); none for the highlight codes.
unsigned code_bands(int code);

// True while element e's four corners are nodes 0 .. node_count - 1.
bool element_corners_valid(const int* connectivity, int e, int node_count);

// Index arrays of the elements that can be drawn, in element order.
struct mesh_indices {
    bool built = false;
    unsigned generation = 0;        // model_generation they were built from
    std::vector<unsigned> triangles;  // 6 per drawn element: corners 0, 3, 1 and 2, 1, 3
    std::vector<unsigned> edges;      // 2 per edge of the drawn elements, an edge shared by two elements once
    std::vector<int> elements;        // element number of every drawn slot
    int first_bad_element = -1;       // first element left out for a corner outside the nodes
};
void build_mesh_indices(const int* connectivity, int element_count, int node_count, mesh_indices& out);

// Bumped whenever the colour bands change without a new model (re-read view parameters),
// so that colours cached from the bands are made again.
extern unsigned band_generation;

// The index arrays of a large model built on another thread while start-up
// opens the windows, so that the first frame finds them made.
// start_early_indices() begins for the store as loaded now (nothing for a
// small model or a single core); take_early_indices() waits for that build and
// hands it over when it was made from what its arguments name, else returns
// false; wait_early_indices() waits for it before the store it reads changes.
void start_early_indices();
bool take_early_indices(const int* connectivity, int element_count, int node_count, mesh_indices& out);
void wait_early_indices();

// The edges (index pairs, as mesh_indices::edges) as fewer lines over the node
// positions xy: edges that go on from one another in a straight line through a
// node are joined into one line from the first node to the last, as long as
// that line passes within the tolerance of every node it covers: a part in ten
// million of the shape's size, or `least_tolerance` where that is larger (a
// view passes the share of a pixel that changes no drawn pixel). An edge pairs at each end with at most one edge, which
// leaves that node the opposite way; a mapped mesh's grid lines become single
// lines. `work` holds the working lists, kept by the caller from one call to
// the next (a shape changes with every amplification); one call at a time each.
struct join_work {
    std::vector<unsigned> first, ends, partner;
    std::vector<std::vector<unsigned>> counts;  // per part of the edges, per node
    std::vector<unsigned char> done;
};
void join_straight_edges(const std::vector<unsigned>& edges, const float* xy, int node_count,
                         std::vector<unsigned>& lines, join_work& work, double least_tolerance = 0.0);

// Consecutive drawn slots with one band, for the single-colour codes 30, 31, 32.
struct colour_run {
    int first;  // first slot
    int count;  // number of slots
    int band;   // index into band_colors
};
std::vector<colour_run> colour_runs(const mesh_indices& indices, int code);

// True for the codes whose colours vary per node (results), false for highlights.
bool code_colours_by_node(int code);

// Band per node for a result code (what the frame shades from); nodes in no element stay 0.
void nodal_bands(const mesh_indices& indices, int code, int node_count, std::vector<unsigned char>& bands);
// RGB per node for a result code, the colours of nodal_bands, into rgb[0] to rgb[3 * node_count - 1].
void nodal_colours(const mesh_indices& indices, int code, int node_count, float* rgb);
