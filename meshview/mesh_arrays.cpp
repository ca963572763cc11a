#include "meshview/mesh_arrays.h"

#include <algorithm>

#include "analysis/analysis_state.h"
#include "meshview/view_state.h"
#include "model/model_store.h"

unsigned band_generation = 0;

namespace {

int safe_band(int band) { return band >= 0 && band <= 8 ? band : 0; }

}  // namespace

int strain_component(int code)
{
    switch (code) {
    case code_strain_xx: return 0;
    case code_strain_yy: return 1;
    case code_strain_xy: return 2;
    case code_strain_1: return 3;
    case code_strain_2: return 4;
    default: return -1;
    }
}

int stress_component(int code)
{
    switch (code) {
    case code_stress_xx: return 0;
    case code_stress_yy: return 1;
    case code_stress_xy: return 2;
    case code_stress_1: return 3;
    case code_stress_2: return 4;
    default: return -1;
    }
}

namespace {

// Every edge of the drawn elements once, whichever of its elements names it
// and in which direction: the edges are gathered by their smaller node, and
// each node's edges sorted (a node of many elements stays n log n).
void collect_edges(const int* conn, const std::vector<int>& elements, int nodes, std::vector<unsigned>& edges)
{
    edges.clear();
    std::vector<unsigned> start(static_cast<std::size_t>(nodes) + 1, 0);
    auto for_each_side = [&](auto&& use) {
        for (int e : elements) {
            const int* c = conn + 4L * e;
            for (int j = 0; j < 4; ++j) {
                const unsigned a = c[j], b = c[(j + 1) % 4];
                use(a < b ? a : b, a < b ? b : a);
            }
        }
    };
    for_each_side([&](unsigned low, unsigned) { ++start[low + 1]; });
    for (std::size_t m = 0; m < static_cast<std::size_t>(nodes); ++m) start[m + 1] += start[m];
    std::vector<unsigned> other(start[nodes]), fill(start.begin(), start.end() - 1);
    for_each_side([&](unsigned low, unsigned high) { other[fill[low]++] = high; });
    edges.reserve(2L * elements.size() + 2 * static_cast<std::size_t>(nodes));
    for (unsigned m = 0; m < static_cast<unsigned>(nodes); ++m) {
        unsigned* first = other.data() + start[m];
        unsigned* last = other.data() + start[m + 1];
        if (last - first > 1) std::sort(first, last);
        for (unsigned* p = first; p != last; ++p)
            if (p == first || *p != p[-1]) edges.insert(edges.end(), {m, *p});
    }
}

}  // namespace

int corner_band(int code, int e, int j, int m)
{
    const long base = 20L * e + 5L * j;
    if (int k = strain_component(code); k >= 0) return safe_band(element_strain_bands[base + k]);
    if (int k = stress_component(code); k >= 0) return safe_band(element_stress_bands[base + k]);
    switch (code) {
    case code_disp_x: return safe_band(nodal_displacement_bands[2L * m]);
    case code_disp_y: return safe_band(nodal_displacement_bands[2L * m + 1]);
    case code_material: return element_material[e] == matl_choice ? 7 : 0;
    case code_element: return e == ele_choice ? 7 : 0;
    default: return 0;
    }
}

bool element_corners_valid(const int* conn, int e, int nodes)
{
    for (int j = 0; j < 4; ++j) {
        const int m = conn[4L * e + j];
        if (m < 0 || m >= nodes) return false;
    }
    return true;
}

void build_mesh_indices(const int* conn, int elements, int nodes, mesh_indices& out)
{
    out.triangles.clear();
    out.outlines.clear();
    out.edges.clear();
    out.elements.clear();
    out.first_bad_element = -1;
    if (elements > 0 && conn != nullptr) {
        out.triangles.reserve(6L * elements);
        out.outlines.reserve(8L * elements);
        out.elements.reserve(elements);
        for (int e = 0; e < elements; ++e) {
            if (!element_corners_valid(conn, e, nodes)) {
                if (out.first_bad_element < 0) out.first_bad_element = e;
                continue;
            }
            const unsigned c0 = conn[4L * e], c1 = conn[4L * e + 1], c2 = conn[4L * e + 2], c3 = conn[4L * e + 3];
            out.triangles.insert(out.triangles.end(), {c0, c3, c1, c2, c1, c3});
            out.outlines.insert(out.outlines.end(), {c3, c2, c2, c1, c1, c0, c0, c3});
            out.elements.push_back(e);
        }
        collect_edges(conn, out.elements, nodes, out.edges);
    }
    out.built = true;
}

bool code_colours_by_node(int code)
{
    return code != code_material && code != code_node && code != code_element;
}

std::vector<colour_run> colour_runs(const mesh_indices& indices, int code)
{
    std::vector<colour_run> runs;
    const int slots = static_cast<int>(indices.elements.size());
    for (int s = 0; s < slots; ++s) {
        const int band = corner_band(code, indices.elements[s], 0, 0);
        if (!runs.empty() && runs.back().band == band)
            ++runs.back().count;
        else
            runs.push_back(colour_run{s, 1, band});
    }
    return runs;
}

void nodal_colours(const mesh_indices& indices, int code, int nodes, std::vector<float>& rgb)
{
    rgb.resize(3L * nodes);
    for (long i = 0; i < 3L * nodes; i += 3) {
        rgb[i] = band_colors[0][0];
        rgb[i + 1] = band_colors[0][1];
        rgb[i + 2] = band_colors[0][2];
    }
    auto put = [&](long m, int band) {
        const float* c = band_colors[band];
        rgb[3 * m] = c[0];
        rgb[3 * m + 1] = c[1];
        rgb[3 * m + 2] = c[2];
    };
    if (code == code_disp_x || code == code_disp_y) {
        for (int m = 0; m < nodes; ++m) put(m, corner_band(code, 0, 0, m));
        return;
    }
    // Every corner on a node carries that node's band, so one pass over the corners fills all nodes.
    for (int e : indices.elements)
        for (int j = 0; j < 4; ++j) {
            const int m = connectivity[4L * e + j];
            put(m, corner_band(code, e, j, m));
        }
}
