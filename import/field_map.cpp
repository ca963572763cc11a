/*
 * Chooses the arrays of an imported step that serve as displacement, stress and strain, and turns
 * them into nodal values for the viewer. pick_fields runs first and leaves, for each role, a
 * pointer to an array and the layout that find_layout read from its component count and values.
 * map_fields takes these picks for that step or another one, finds the array again by name and
 * location, checks it, brings it to the surface points and then to the nodes the cut added.
 * Principal values come last, from the finished tensors.
 */
#include "import/field_map.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "model/cores.h"
#include "model/qd_writer.h"

namespace {

struct LayoutRow {
    FieldLayout layout;
    int components;
    int take[3];       // the components that become x, y or xx, yy, xy
    int zero;          // a component that must be zero everywhere (-1: none)
    int twin[2];       // xy and yx of a full tensor, which must be equal (-1: none)
    const char* words;
};

// row() indexes this table by the enum's value, so the rows must stand in the order of
// FieldLayout. In full3, for example, a tuple is xx, xy, xz, yx, yy, yz, zx, zy, zz: components 0,
// 4 and 1 give xx, yy and xy, and 1 and 3 are the twins.
const LayoutRow layouts[] = {
    {FieldLayout::vector2, 2, {0, 1, -1}, -1, {-1, -1}, "x, y"},
    {FieldLayout::vector3, 3, {0, 1, -1}, 2, {-1, -1}, "x, y, z; z zero everywhere, dropped"},
    {FieldLayout::voigt3, 3, {0, 1, 2}, -1, {-1, -1}, "xx, yy, xy"},
    {FieldLayout::full2, 4, {0, 3, 1}, -1, {1, 2}, "2 x 2 full: xx, xy, yx, yy"},
    {FieldLayout::plane4, 4, {0, 1, 3}, -1, {-1, -1}, "xx, yy, zz, xy; zz left out"},
    {FieldLayout::symmetric6, 6, {0, 1, 3}, -1, {-1, -1},
     "xx, yy, zz, xy, yz, xz, VTK's order of a symmetric tensor; zz, yz, xz left out"},
    {FieldLayout::full3, 9, {0, 4, 1}, -1, {1, 3}, "3 x 3 full, row by row; zz, xz, yz left out"},
    {FieldLayout::padded2, 9, {0, 3, 1}, -1, {1, 2},
     "a 2 x 2 tensor xx, xy, yx, yy in the first 4, the other 5 zero everywhere, as DOLFINx 0.5's VTKFile writes one"},
};

// Nine components whose last five are zero everywhere and whose second and
// third are equal: a plane tensor as DOLFINx 0.5's VTKFile pads one (a 3 x 3
// tensor so would have yy = zz = 0 and xz = xy, which no plane field has).
bool padded_plane_tensor(const DataArray& a)
{
    // One tuple that breaks the pattern is enough to rule it out. A tensor that is zero everywhere
    // passes too, which does no harm: either reading of it gives zeros.
    for (std::size_t t = 0; t < a.values.size() / 9; ++t) {
        const double* v = &a.values[9 * t];
        if (v[1] != v[2] || v[4] != 0 || v[5] != 0 || v[6] != 0 || v[7] != 0 || v[8] != 0) return false;
    }
    return true;
}

const LayoutRow& row(FieldLayout l) { return layouts[static_cast<int>(l)]; }

struct RoleRow {
    const char* option;                // its command-line option
    const char* what;                  // for messages
    std::vector<const char*> names;    // names solvers give it, lower case
};

// Indexed by FieldRole and by the loops over k below, so this order must match the lists of
// options and targets there. Names must be in lower case, because pick_fields lowers only the
// array's name before it compares.
const RoleRow roles[] = {
    {"--displacement", "displacement", {"u", "displacement", "displacements", "disp", "u_h", "uh", "displacement vector"}},
    {"--stress", "stress", {"stress", "stresses", "sigma", "s", "cauchy stress", "cauchy_stress", "stress tensor"}},
    {"--strain", "strain", {"strain", "strains", "epsilon", "eps", "e", "strain tensor", "total strain"}},
};

std::string lower(const std::string& s)
{
    std::string l = s;
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l;
}

std::string number(double v)
{
    // 17 significant digits tell any two different doubles apart, so an xy and yx that differ in
    // the last bit also look different in the message.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

const char* where(DataLocation l) { return l == DataLocation::points ? "point" : "cell"; }

std::string array_list(const ImportStep& step)
{
    std::string s;
    for (const DataArray& a : step.arrays)
        s += (s.empty() ? "" : ", ") + a.name + " (" + where(a.location) + ", " + std::to_string(a.components) + ")";
    return s.empty() ? "no arrays" : s;
}

// The layout of an array for a role, from its component count and values.
bool find_layout(const ImportMesh& mesh, FieldRole role, const DataArray& a, FieldLayout* layout, std::string* error)
{
    const std::string at = mesh.source + ":" + a.name + ": ";
    const RoleRow& r = roles[static_cast<int>(role)];
    const std::size_t c = static_cast<std::size_t>(a.components);
    if (role == FieldRole::displacement) {
        if (c != 2 && c != 3) {
            *error = at + "expected a displacement of 2 or 3 components, found " + std::to_string(c) +
                     " (name another array with --displacement NAME, or --displacement none)";
            return false;
        }
        *layout = c == 2 ? FieldLayout::vector2 : FieldLayout::vector3;
        // The test is exact: a z of 1e-20 is refused as well. With 2 components the condition on c
        // keeps the loop from running.
        for (std::size_t t = 0; c == 3 && t < a.values.size() / 3; ++t)
            if (a.values[3 * t + 2] != 0) {
                *error = at + "expected a plane displacement (z zero everywhere), found z = " +
                         number(a.values[3 * t + 2]) + " at " + where(a.location) + " " + std::to_string(t);
                return false;
            }
        return true;
    }
    // The count settles 3 and 6 components. Four start as full2 and may change below, and nine are
    // decided by the values.
    if (c == 3) *layout = FieldLayout::voigt3;
    else if (c == 4) *layout = FieldLayout::full2;
    else if (c == 6) *layout = FieldLayout::symmetric6;
    else if (c == 9) *layout = padded_plane_tensor(a) ? FieldLayout::padded2 : FieldLayout::full3;
    else {
        *error = at + "expected a " + r.what + " tensor of 3, 4, 6 or 9 components, found " + std::to_string(c) +
                 " (name another array with " + r.option + " NAME, or " + r.option + " none)";
        return false;
    }
    // Four components: a full 2 x 2 tensor when xy equals yx everywhere,
    // else xx, yy, zz, xy as plane elements list them.
    const LayoutRow& l = row(*layout);
    // Layouts without twins have -1 here and skip the loop. A tuple 5, 3, 0, 1 has 3 and 0 in the
    // twin places, so it cannot be a symmetric 2 x 2 tensor and the array is read as xx = 5, yy =
    // 3, zz = 0, xy = 1.
    for (std::size_t t = 0; l.twin[0] >= 0 && t < a.values.size() / c; ++t) {
        const double xy = a.values[c * t + static_cast<std::size_t>(l.twin[0])];
        const double yx = a.values[c * t + static_cast<std::size_t>(l.twin[1])];
        if (xy == yx) continue;
        // Only full2 has another reading to fall back on; for nine components unequal twins are an
        // error. The loop must end here, since l still refers to the row of full2.
        if (*layout == FieldLayout::full2) {
            *layout = FieldLayout::plane4;
            break;
        }
        *error = at + "expected a symmetric " + r.what + " tensor, found xy = " + number(xy) + " and yx = " +
                 number(yx) + " at " + where(a.location) + " " + std::to_string(t);
        return false;
    }
    return true;
}

// Tuples an array must have: one per point, or one per cell of every block.
std::size_t tuples(const SurfaceMesh& s, DataLocation l) { return l == DataLocation::points ? s.points : s.cells; }

const DataArray* find_array(const ImportStep& step, const std::string& name, DataLocation location)
{
    for (const DataArray& a : step.arrays)
        if (a.name == name && a.location == location) return &a;
    return nullptr;
}

}  // namespace

// A pick without an array is a valid result: the option said none, or no array has a usual name.
// An array asked for by name and not found is an error, and so is more than one match. The picks
// point into step.arrays, so that step must stay alive and its arrays unchanged while they are in
// use.
bool pick_fields(const ImportMesh& mesh, const ImportStep& step, const ImportOptions& options,
                 std::array<FieldPick, 3>* picks, std::string* error)
{
    const std::string* named[3] = {&options.displacement, &options.stress, &options.strain};
    for (int k = 0; k < 3; ++k) {
        const RoleRow& r = roles[k];
        FieldPick& pick = (*picks)[static_cast<std::size_t>(k)];
        pick = {};
        std::vector<const DataArray*> found;
        if (!named[k]->empty()) {
            pick.chosen = true;
            if (*named[k] == "none") continue;
            // A name given by option must match exactly, case included; the usual names below
            // match in any case.
            for (const DataArray& a : step.arrays)
                if (a.name == *named[k]) found.push_back(&a);
            if (found.empty()) {
                *error = mesh.source + ": expected an array named '" + *named[k] + "' (" + r.option + "), found " +
                         array_list(step);
                return false;
            }
        } else {
            for (const DataArray& a : step.arrays)
                for (const char* n : r.names)
                    if (lower(a.name) == n) found.push_back(&a);
            if (found.empty()) continue;
        }
        if (found.size() > 1) {
            std::string names;
            for (const DataArray* a : found) names += std::string(names.empty() ? "" : " and ") + where(a->location) + " array '" + a->name + "'";
            *error = mesh.source + ": expected one array for the " + r.what + ", found " + names + " (choose one with " +
                     r.option + " NAME)";
            return false;
        }
        // Exactly one candidate is left here.
        pick.array = found.front();
        if (!find_layout(mesh, static_cast<FieldRole>(k), *pick.array, &pick.layout, error)) return false;
    }
    return true;
}

std::string describe_pick(FieldRole role, const FieldPick& pick)
{
    const RoleRow& r = roles[static_cast<int>(role)];
    if (!pick.array)
        return std::string(r.what) + ": " + (pick.chosen ? "none asked (" + std::string(r.option) + " none)"
                                                         : "no array of a usual name (" + std::string(r.option) + " NAME chooses one)") +
               ": written as zeros";
    std::string s = std::string(r.what) + ": " + where(pick.array->location) + " array '" + pick.array->name + "' (" +
                    std::to_string(pick.array->components) + " components: " + row(pick.layout).words + ")";
    if (pick.array->location == DataLocation::cells) s += ", averaged to the nodes over the cells at each node";
    if (role == FieldRole::strain) s += "; xy written as the engineering shear strain, twice the tensor's xy";
    return s;
}

bool map_fields(const ImportMesh& mesh, const SurfaceMesh& surface, const QuadCut& cut, const ImportStep& step,
                const std::array<FieldPick, 3>& picks, NodalResults* results, std::string* error)
{
    // Each target holds the surface points first, then the nodes added by the cut, with all values
    // of a node side by side.
    const std::size_t points = surface.points, n = points + cut.added_element.size();
    std::vector<double>* targets[3] = {&results->displacement, &results->stress, &results->strain};
    // Displacement has x, y. Stress and strain have xx, yy, xy and two more slots, which stay zero
    // until add_principal_values fills them.
    const int widths[3] = {2, 5, 5};
    for (int k = 0; k < 3; ++k) {
        std::vector<double>& target = *targets[k];
        const std::size_t width = static_cast<std::size_t>(widths[k]);
        // The zeros matter twice: they are the result for a role without an array, and the start
        // of the sums for cell arrays.
        target.assign(width * n, 0.0);
        const FieldPick& pick = picks[static_cast<std::size_t>(k)];
        if (!pick.array) continue;
        // The pick may point into another step, so the array is looked up again in this one. Where
        // a equals pick.array, this is the step the pick was made from, and the checks pick_fields
        // already did are not repeated.
        const DataArray* a = find_array(step, pick.array->name, pick.array->location);
        const std::string at = mesh.source + ":" + pick.array->name + ": ";
        if (!a) {
            *error = at + "expected this array in step " + std::to_string(step.number) + " as in the first, found " +
                     array_list(step);
            return false;
        }
        const std::size_t c = static_cast<std::size_t>(a->components), count = tuples(surface, a->location);
        if (a != pick.array && (a->components != pick.array->components)) {
            *error = at + "expected " + std::to_string(pick.array->components) + " components in every step, found " +
                     std::to_string(c) + " in step " + std::to_string(step.number);
            return false;
        }
        // This keeps the reads below inside a->values, as they index it by tuple number times c.
        if (a->values.size() != c * count) {
            *error = at + "expected " + std::to_string(count) + " " + where(a->location) + " values of " +
                     std::to_string(c) + " components (" + std::to_string(c * count) + " numbers), found " +
                     std::to_string(a->values.size()) + " numbers";
            return false;
        }
        // Dividing the position by c gives the tuple, thus the point or cell to name in the
        // message.
        for (std::size_t v = 0; v < a->values.size(); ++v)
            if (!std::isfinite(a->values[v])) {
                *error = at + "expected finite values, found " + number(a->values[v]) + " at " + where(a->location) +
                         " " + std::to_string(v / c);
                return false;
            }
        // The layout is found anew for each other step, because values can change it: a
        // four-component array that is zero in the first step reads as full2, and as plane4 in a
        // later one where its second and third components differ.
        FieldLayout layout = pick.layout;
        if (a != pick.array && !find_layout(mesh, static_cast<FieldRole>(k), *a, &layout, error)) return false;
        const LayoutRow& l = row(layout);
        const int taken = k == 0 ? 2 : 3;
        if (a->location == DataLocation::points) {
            // Each point writes only its own slots, so the parts do not overlap. For a full3
            // stress at point 10, yy is read from 9 * 10 + 4 = 94 and written to 5 * 10 + 1 = 51.
            for_parts(points, 1 << 14, [&](std::size_t first, std::size_t last) {
                for (std::size_t p = first; p < last; ++p)
                    for (int j = 0; j < taken; ++j) target[width * p + static_cast<std::size_t>(j)] = a->values[c * p + static_cast<std::size_t>(l.take[j])];
            });
        } else {
            // The mean over the surface cells at each node, each cell once.
            std::vector<unsigned> cells_at(points, 0);
            // Neighbouring cells add into the same node slots, so this loop cannot be split over
            // cells the way the copy above is split over points.
            for (std::size_t e = 0; e < surface.kind.size(); ++e) {
                const int per = cell_kind_nodes(static_cast<CellKind>(surface.kind[e]));
                // e counts surface cells, while the array is ordered by the mesh's cells;
                // cell_index leads from one to the other.
                const double* v = &a->values[c * surface.cell_index[e]];
                for (int i = 0; i < per; ++i) {
                    // Each cell owns cut_max_nodes places in surface.nodes, however few it uses;
                    // only the first per of them are read.
                    const std::size_t p = static_cast<std::size_t>(surface.nodes[cut_max_nodes * e + static_cast<std::size_t>(i)]);
                    ++cells_at[p];
                    for (int j = 0; j < taken; ++j) target[width * p + static_cast<std::size_t>(j)] += v[l.take[j]];
                }
            }
            // A node in three cells with xx of 2, 4 and 6 has the sum 12 and gets 4. A node of one
            // cell already holds its mean, and a node of no cell stays zero.
            for (std::size_t p = 0; p < points; ++p)
                if (cells_at[p] > 1)
                    for (int j = 0; j < taken; ++j) target[width * p + static_cast<std::size_t>(j)] /= cells_at[p];
        }
        // Has to follow the copy or the averaging, since the values at the surface points must be
        // final before added nodes can be interpolated from them. Only the first taken slots of
        // each node are handled.
        interpolate_added_nodes(surface_cells(surface), cut, points, target.data(), widths[k], taken);
    }
    // Done after averaging and interpolation, over all n nodes, because the mean of principal
    // values is in general not the principal value of the mean tensor.
    add_principal_values(results->stress.data(), results->strain.data(), n);
    return true;
}

// Works in place on tuples of 5. Call it once per set of results: a second call would take the
// doubled shear for the tensor's and double it again.
void add_principal_values(double* stress, double* strain, std::size_t nodes)
{
    for_parts(nodes, 1 << 14, [&](std::size_t first, std::size_t last) {
        for (std::size_t k = first; k < last; ++k) {
            double* s = &stress[5 * k];
            principal_values(s[0], s[1], s[2], s[3], s[4]);
            double* e = &strain[5 * k];
            // The solvers' files hold the tensor's shear; the viewer's files the engineering shear.
            principal_values(e[0], e[1], e[2], e[3], e[4]);
            // Must come after principal_values, which needs the tensor's shear: an xy of 0.001
            // goes into the principal strains as 0.001 and is stored as 0.002.
            e[2] *= 2.0;
        }
    });
}
