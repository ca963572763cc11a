#include "meshview/contours.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "analysis/analysis_state.h"
#include "meshview/mesh_arrays.h"
#include "meshview/view_state.h"
#include "model/model_store.h"

namespace {

struct corner {
    int node;
    double value;
};

// The crossing on the edge from a corner at or below the level to one above it.
contour_point crossing(corner low, corner high, double level)
{
    const double t = (level - low.value) / (high.value - low.value);
    if (t == 0.0) return {low.node, low.node, 0.0};
    return {low.node, high.node, t};
}

bool on_node(const contour_point& p) { return p.from == p.to; }

// A segment along an edge, from node a to node b.
struct edge_segment {
    int a, b;
    std::pair<int, int> key() const { return std::minmax(a, b); }
};

// The segment of one triangle at one level, directed so that the corners
// above the level lie on the same side of it in every triangle of the same
// handedness: a line then runs head to tail through the mesh, and a one-pixel
// line drawn as segments (which leave out their last pixel) has no gaps.
// Segments whose two ends sit on nodes lie along an edge, which the triangle on
// its other side may give too: those go to `on_edges`, to be kept once.
void triangle_segment(const corner (&c)[3], double level, std::vector<contour_point>& out,
                      std::vector<edge_segment>& on_edges)
{
    const bool up[3] = {c[0].value > level, c[1].value > level, c[2].value > level};
    const int ups = up[0] + up[1] + up[2];
    if (ups == 0 || ups == 3) return;
    // The corner alone on its side of the level, and the two after it in the triangle's order.
    const int lone = up[0] != up[1] && up[0] != up[2] ? 0 : (up[1] != up[0] ? 1 : 2);
    const corner a = c[lone], b = c[(lone + 1) % 3], d = c[(lone + 2) % 3];
    contour_point p = up[lone] ? crossing(b, a, level) : crossing(a, b, level);
    contour_point q = up[lone] ? crossing(d, a, level) : crossing(a, d, level);
    if (!up[lone]) std::swap(p, q);
    if (on_node(p) && on_node(q)) {
        if (p.from != q.from) on_edges.push_back({p.from, q.from});
        return;  // the same node twice: the level only touches this corner
    }
    out.push_back(p);
    out.push_back(q);
}

}  // namespace

void extract_contours(const int* conn, int elements, int nodes, const double* values, int stride,
                      const double* levels, int level_count, contour_set& out)
{
    out.points.clear();
    if (conn == nullptr || values == nullptr || elements <= 0) return;
    std::vector<double> used;  // the finite levels, each once
    for (int k = 0; k < level_count; ++k)
        if (std::isfinite(levels[k]) && std::find(used.begin(), used.end(), levels[k]) == used.end())
            used.push_back(levels[k]);
    std::vector<edge_segment> on_edges;
    for (int e = 0; e < elements; ++e) {
        if (!element_corners_valid(conn, e, nodes)) continue;
        corner c[4];
        double low = 0.0, high = 0.0;
        for (int j = 0; j < 4; ++j) {
            const int m = conn[4L * e + j];
            c[j] = {m, values[static_cast<long>(stride) * m]};
            low = j == 0 ? c[j].value : std::min(low, c[j].value);
            high = j == 0 ? c[j].value : std::max(high, c[j].value);
        }
        if (!std::isfinite(low) || !std::isfinite(high)) continue;
        for (double level : used) {
            // A segment needs a corner above the level and one at or below it.
            if (!(low <= level && level < high)) continue;
            triangle_segment({c[0], c[3], c[1]}, level, out.points, on_edges);
            triangle_segment({c[2], c[1], c[3]}, level, out.points, on_edges);
        }
    }
    // An edge lies on one level only (its two end values are that level).
    std::stable_sort(on_edges.begin(), on_edges.end(),
                     [](const edge_segment& x, const edge_segment& y) { return x.key() < y.key(); });
    auto same = [](const edge_segment& x, const edge_segment& y) { return x.key() == y.key(); };
    on_edges.erase(std::unique(on_edges.begin(), on_edges.end(), same), on_edges.end());
    for (const edge_segment& s : on_edges) {
        out.points.push_back({s.a, s.a, 0.0});
        out.points.push_back({s.b, s.b, 0.0});
    }
}

void contour_positions(const contour_set& set, const double* xy, std::vector<double>& out)
{
    out.resize(2 * set.points.size());
    double* o = out.data();
    for (const contour_point& p : set.points) {
        const double* a = xy + 2L * p.from;
        const double* b = xy + 2L * p.to;
        *o++ = a[0] + p.t * (b[0] - a[0]);
        *o++ = a[1] + p.t * (b[1] - a[1]);
    }
}

bool contour_source(int code, const double*& values, int& stride, double levels[7])
{
    const double* nodal = nullptr;
    const double* bound = nullptr;  // boundary 0 of the component; boundary k lies k * step further
    int k = -1, step = 5;
    if (k = strain_component(code); k >= 0) {
        nodal = nodal_strain, stride = 5, bound = &strain_bound[0][k];
    } else if (k = stress_component(code); k >= 0) {
        nodal = nodal_stress, stride = 5, bound = &stress_bound[0][k];
    } else if (code == code_disp_x || code == code_disp_y) {
        k = code == code_disp_x ? 0 : 1;
        nodal = nodal_displacements, stride = 2, bound = k == 0 ? ux_bound : uy_bound, step = 1;
    }
    if (nodal == nullptr) return false;
    values = nodal + k;
    for (int i = 1; i <= 7; ++i) levels[i - 1] = bound[step * i];
    return true;
}

bool mesh_has_contours(bool undeformed)
{
    if (contour_flag != 1 || lit_flag == 1 || !code_colours_by_node(color_choice)) return false;
    return !undeformed || before_plain_flag == 0;
}

namespace {

// What the kept segments were extracted from.
struct extraction_key {
    int code = -1;
    double levels[7] = {};
    unsigned generation = 0;
    const int* connectivity = nullptr;
    int elements = -1, nodes = -1;
    const double* values = nullptr;

    bool operator==(const extraction_key& o) const
    {
        return code == o.code && std::memcmp(levels, o.levels, sizeof levels) == 0 && generation == o.generation &&
               connectivity == o.connectivity && elements == o.elements && nodes == o.nodes && values == o.values;
    }
};

struct positions_slot {
    const double* xy = nullptr;
    unsigned extraction = 0;
    double amplify = 0.0;
    std::vector<double> xy_out;
};

extraction_key kept_key;
contour_set kept_set;
unsigned extractions = 0;
positions_slot slots[2];  // the deformed and the undeformed mesh
int next_slot = 0;
const std::vector<double> no_positions;

}  // namespace

const std::vector<double>& current_contour_positions(const double* xy)
{
    extraction_key key;
    key.code = color_choice;
    int stride = 1;
    if (xy == nullptr || !contour_source(color_choice, key.values, stride, key.levels)) return no_positions;
    key.generation = model_generation;
    key.connectivity = connectivity;
    key.elements = element_count;
    key.nodes = node_count;
    if (extractions == 0 || !(key == kept_key)) {
        extract_contours(connectivity, element_count, node_count, key.values, stride, key.levels, 7, kept_set);
        kept_key = key;
        ++extractions;
    }
    positions_slot* slot = nullptr;
    for (positions_slot& s : slots)
        if (s.xy == xy) slot = &s;
    if (slot == nullptr) {
        slot = &slots[next_slot];
        next_slot = 1 - next_slot;
        slot->xy = xy;
        slot->extraction = 0;
    }
    if (slot->extraction != extractions || slot->amplify != amplify_factor) {
        contour_positions(kept_set, xy, slot->xy_out);
        slot->extraction = extractions;
        slot->amplify = amplify_factor;
    }
    return slot->xy_out;
}

unsigned contour_extraction_count() { return extractions; }
