/*
 * Checks an imported mesh and flattens its surface cells into records of equal width, all
 * counter-clockwise. A first pass over the blocks refuses bad cells and counts the rest; a second
 * fills arrays sized from those counts and relies on the first for its divisions, its indexing and
 * its narrowing to int. The counters in SurfaceMesh are added to and not reset, so it must arrive
 * newly constructed.
 */
#include "import/mesh_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model/cores.h"

namespace {

// Seventeen significant digits tell any two different doubles apart, so the message about unequal
// z values cannot show the same number twice.
std::string number(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Twice the signed area of the cell's corners: negative when clockwise.
double corner_area(const std::vector<double>& xy, const int* local, int corners)
{
    // Sums the cross product of each corner with the next, the last wrapping to the first. Corners
    // (0,0), (1,0), (0,1) give 1, twice the area of 0.5; the reverse order gives -1.
    double a = 0;
    for (int k = 0; k < corners; ++k) {
        const std::size_t p = static_cast<std::size_t>(local[k]), q = static_cast<std::size_t>(local[(k + 1) % corners]);
        a += xy[2 * p] * xy[2 * q + 1] - xy[2 * q] * xy[2 * p + 1];
    }
    return a;
}

// A mesh without points passes here; gather_surface then refuses it, because no cell can name an
// existing point.
bool check_points(const ImportMesh& mesh, SurfaceMesh* s, std::string* error)
{
    if (mesh.points.size() % 3 != 0) {
        *error = mesh.source + ": expected 3 coordinates per point, found " + std::to_string(mesh.points.size()) +
                 " coordinates";
        return false;
    }
    s->points = mesh.points.size() / 3;
    s->coords.resize(2 * s->points);
    // Point 0 sets the plane before it is checked. A NaN there is still caught, since the loop
    // tests for finite values before it compares z.
    s->z = s->points ? mesh.points[2] : 0;
    for (std::size_t p = 0; p < s->points; ++p) {
        const double* xyz = &mesh.points[3 * p];
        if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2])) {
            *error = mesh.source + ": expected finite coordinates, found (" + number(xyz[0]) + ", " + number(xyz[1]) +
                     ", " + number(xyz[2]) + ") at point " + std::to_string(p);
            return false;
        }
        // The comparison is exact, with no tolerance: z = 0 at one point and 1e-12 at another is
        // refused.
        if (xyz[2] != s->z) {
            *error = mesh.source + ": expected a plane mesh (every point at one z), found z = " + number(s->z) +
                     " at point 0 and z = " + number(xyz[2]) + " at point " + std::to_string(p) +
                     " (the viewer shows plane models only)";
            return false;
        }
        s->coords[2 * p] = xyz[0];
        s->coords[2 * p + 1] = xyz[1];
    }
    return true;
}

}  // namespace

const CutPattern* const* surface_patterns()
{
    // Indexed by the CellKind value stored in SurfaceMesh::kind, so the order must be that of
    // triangle3 to quad9.
    static const CutPattern* const table[] = {&triangle3_cut, &triangle6_cut, &quad4_cut, &quad8_cut, &quad9_cut};
    return table;
}

bool gather_surface(const ImportMesh& mesh, SurfaceMesh* s, std::string* error)
{
    // A 3-D mesh is named by its cells before its points' z.
    for (const CellBlock& b : mesh.blocks)
        if (b.kind == CellKind::solid && !b.connectivity.empty()) {
            // This runs before the block's node count has been checked, so max keeps a zero count
            // from dividing.
            const std::size_t count = b.connectivity.size() / static_cast<std::size_t>(std::max(b.nodes_per_cell, 1));
            *error = mesh.source + ": expected triangles and quadrilaterals, found " + std::to_string(count) + " " +
                     b.source_type + " cells of a 3-D kind (the viewer shows plane models only)";
            return false;
        }
    if (!check_points(mesh, s, error)) return false;
    std::size_t surface = 0;
    for (const CellBlock& b : mesh.blocks) {
        const std::size_t per = static_cast<std::size_t>(b.nodes_per_cell);
        // Testing for zero first keeps the remainder, and the divisions by per further down,
        // defined.
        if (per == 0 || b.connectivity.size() % per != 0) {
            *error = mesh.source + ": expected " + std::to_string(per) + " point indices per " + b.source_type +
                     " cell, found " + std::to_string(b.connectivity.size()) + " indices in all";
            return false;
        }
        const std::size_t count = b.connectivity.size() / per;
        if (is_surface_kind(b.kind) && per != static_cast<std::size_t>(cell_kind_nodes(b.kind))) {
            *error = mesh.source + ": expected " + std::to_string(cell_kind_nodes(b.kind)) + " points per " +
                     b.source_type + " cell, found " + std::to_string(per);
            return false;
        }
        // Every index names a point, whatever the cell is used for.
        for (std::size_t k = 0; k < b.connectivity.size(); ++k)
            if (b.connectivity[k] < 0 || static_cast<std::size_t>(b.connectivity[k]) >= s->points) {
                *error = mesh.source + ": cell " + std::to_string(s->cells + k / per) + " (" + b.source_type +
                         ") names point " + std::to_string(b.connectivity[k]) + ", expected a point from 0 to " +
                         std::to_string(s->points) + " - 1";
                return false;
            }
        if (is_surface_kind(b.kind)) surface += count;
        if (b.kind == CellKind::line) s->lines += count;
        if (b.kind == CellKind::vertex) s->vertices += count;
        // Advanced after the block's indices pass, so in the message above s->cells is still the
        // place of the block's first cell. With 10 cells before a block of quads, k = 9 reports
        // cell 10 + 9 / 4 = 12.
        s->cells += count;
    }
    if (surface == 0) {
        *error = mesh.source + ": expected triangles or quadrilaterals, found " +
                 (s->cells == 0 ? std::string("no cells")
                                : "only " + std::to_string(s->lines) + " line and " + std::to_string(s->vertices) +
                                      " point cells");
        return false;
    }
    // Keeps later indices within int. A cell gives at most four quads, so 2^29 - 1 cells give at
    // most 2^31 - 4, and the points plus one added node per cell also stay below 2^31.
    if (s->points > static_cast<std::size_t>(std::numeric_limits<int>::max() / 2) ||
        surface > static_cast<std::size_t>(std::numeric_limits<int>::max() / 4)) {
        *error = mesh.source + ": expected fewer than 2^30 points and 2^29 cells, found " + std::to_string(s->points) +
                 " points and " + std::to_string(surface) + " surface cells";
        return false;
    }
    // Smaller kinds leave the rest of their nine places at 0, which is also a valid point index,
    // so readers must go by the kind's node count.
    s->nodes.assign(cut_max_nodes * surface, 0);
    s->kind.resize(surface);
    s->cell_index.resize(surface);
    // at numbers surface cells and cell numbers all of them. Three lines followed by two quads
    // give the quads cell_index 3 and 4, where cell arrays hold their values.
    std::size_t at = 0, cell = 0;
    for (const CellBlock& b : mesh.blocks) {
        const std::size_t per = static_cast<std::size_t>(b.nodes_per_cell), count = b.connectivity.size() / per;
        if (!is_surface_kind(b.kind)) {
            cell += count;
            continue;
        }
        const int corners = b.kind == CellKind::triangle3 || b.kind == CellKind::triangle6 ? 3 : 4;
        const int* mirror = cell_kind_mirror(b.kind);
        s->per_kind[static_cast<std::size_t>(b.kind)] += count;
        std::size_t reversed = 0;
        for (std::size_t c = 0; c < count; ++c, ++at, ++cell) {
            int* local = &s->nodes[cut_max_nodes * at];
            const std::int64_t* from = &b.connectivity[per * c];
            for (std::size_t k = 0; k < per; ++k) local[k] = static_cast<int>(from[k]);
            // Refilled from the block and not permuted in place, which would overwrite entries
            // still to be read. A quad listed clockwise as 5, 8, 7, 6 becomes 5, 6, 7, 8. A cell
            // of zero area keeps its order.
            if (corner_area(s->coords, local, corners) < 0) {
                for (std::size_t k = 0; k < per; ++k) local[k] = static_cast<int>(from[mirror[k]]);
                ++reversed;
            }
            s->kind[at] = static_cast<unsigned char>(b.kind);
            s->cell_index[at] = cell;
        }
        s->reversed += reversed;
    }
    return true;
}
