/*
 * Copies sections already held in memory into the store's arrays, laid out as the text reader
 * leaves them. Both readers first run the same check of sizes and of node and material numbers,
 * and on a failure print one line, count the problem and return 0 before an array is written. The
 * larger copies are split into parts. The source and target addresses of the last mesh copied stay
 * in a file-wide record, so a mesh shared by several files is copied once, and that record must be
 * cleared when the text reader fills the same arrays.
 */
#include "model/qd_sections.h"

#include <cstdio>
#include <vector>

#include "model/cores.h"
#include "model/model_store.h"

namespace {

double plain(double v) { return v == 0 ? 0.0 : v; }  // -0 too: the text gives "0"

// The result is false in every case, so a check can report and fail in one return statement.
bool problem(const std::string& name, const std::string& expected, const std::string& found)
{
    std::printf("%s: expected %s, found %s\n", name.c_str(), expected.c_str(), found.c_str());
    ++reader_problem_count;
    return false;
}

// The first of values[0 .. count) outside [low, high), on every core; count when there is none.
std::size_t first_outside(const int* values, std::size_t count, int low, int high)
{
    const std::size_t parts = part_count(count, 1 << 18);
    // Each part writes only its own slot, so no lock is needed; a slot left at count means nothing
    // was found there.
    std::vector<std::size_t> found(parts, count);
    for_each_part(parts, count, [&](std::size_t p, std::size_t first, std::size_t last) {
        for (std::size_t k = first; k < last; ++k)
            if (values[k] < low || values[k] >= high) {
                found[p] = k;
                return;
            }
    });
    // Slots are looked at in part order, so the answer does not depend on which part finished
    // first. With {0, 3, 7, -1} and the range [0, 4) it is 2.
    for (std::size_t k : found)
        if (k < count) return k;
    return count;
}

// `lists` is how many leading lists the caller is going to read; further ones are allowed but not
// looked at.
bool sizes_fit(const QdSections& s, const std::string& name, std::size_t lists)
{
    const std::size_t e = static_cast<std::size_t>(element_count), n = static_cast<std::size_t>(node_count);
    if (s.props.size() != 3 * static_cast<std::size_t>(material_count) || s.connectivity.size() != 4 * e ||
        s.element_material.size() != e || s.coords.size() != 2 * n || s.lists.size() < lists)
        return problem(name, "sections of the counts' sizes", "sections of other sizes");
    for (std::size_t l = 0; l < lists; ++l) {
        const QdSections::List& list = s.lists[l];
        // With at most n entries, the terminator that follows a list lands at position n at the
        // furthest.
        if (list.entries() > n || !list.complete())
            return problem(name, "lists of at most " + std::to_string(n) + " entries", "a longer list");
        for (int node : list.nodes)
            if (node < 0 || node >= node_count) return problem(name, "node numbers of 0 to " + std::to_string(n - 1), std::to_string(node));
    }
    const std::size_t node = first_outside(s.connectivity.data(), s.connectivity.size(), 0, node_count);
    if (node < s.connectivity.size())
        return problem(name, "node numbers of 0 to " + std::to_string(n - 1), std::to_string(s.connectivity[node]));
    const std::size_t m = first_outside(s.element_material.data(), s.element_material.size(), 0, material_count);
    if (m < s.element_material.size())
        return problem(name, "material numbers of 0 to " + std::to_string(material_count - 1),
                       std::to_string(s.element_material[m]));
    return true;
}

// values[5 n + first + c] of every entry, as the text reader's result lists.
void results(const QdSections::List& list, double* values, int first, int components)
{
    // A node's row has five values: components 0 to 2 from one list and 3 to 4 from another. With
    // first = 3, node 7 fills values[38] and values[39] and leaves the other three alone.
    const double* from = list.first_value();
    const std::size_t step = list.step();
    for_parts(list.entries(), 1 << 16, [&](std::size_t a, std::size_t b) {
        for (std::size_t k = a; k < b; ++k)
            for (int c = 0; c < components; ++c)
                values[5 * static_cast<std::size_t>(list.node(k)) + static_cast<std::size_t>(first + c)] =
                    plain(from[k * step + static_cast<std::size_t>(c)]);
    });
}

// The mesh the store's connectivity and element materials were last copied
// from, and where to: the next file of the same load that shares it need
// not copy it again.
struct mesh_in_store {
    const int* connectivity_from = nullptr;
    const int* material_from = nullptr;
    const int* connectivity_to = nullptr;
    const int* material_to = nullptr;
    std::size_t elements = 0;
} held_mesh;

}  // namespace

int read_held_common(const QdSections& s, const std::string& name, boundary_set b, int* connectivity, double* coords,
                     int* element_material, double* nodal_forces, double* material_props, double* nodal_stress,
                     double* nodal_displacements)
{
    // Printed ahead of the checks, so the counts appear even when the sections are then refused.
    if (console_echo && !data_echo)
        std::printf(" number of elements:%d nodes:%d materials:%d modes:%d dof:%d \n Plane Theory :%d \n", element_count,
                    node_count, material_count, mode_count, dof_count, plane_theory);
    if (!sizes_fit(s, name, 4)) return 0;
    for (std::size_t k = 0; k < s.props.size(); ++k) material_props[k] = plain(s.props[k]);
    const mesh_in_store mesh{s.connectivity.data(), s.element_material.data(), connectivity, element_material,
                             s.element_material.size()};
    const mesh_in_store& had = held_mesh;
    // Addresses and the element count are compared, not the contents. If any one differs, both
    // arrays are copied again.
    if (!(mesh.connectivity_from == had.connectivity_from && mesh.material_from == had.material_from &&
          mesh.connectivity_to == had.connectivity_to && mesh.material_to == had.material_to &&
          mesh.elements == had.elements)) {
        const int* c = s.connectivity.data();
        const int* m = s.element_material.data();
        // Parts are counted in elements, so an element's nodes are never split: elements 2 up to 5
        // are connectivity values 8 up to 20.
        for_parts(s.element_material.size(), 1 << 16, [&](std::size_t a, std::size_t z) {
            std::copy(c + 4 * a, c + 4 * z, connectivity + 4 * a);
            std::copy(m + a, m + z, element_material + a);
        });
        held_mesh = mesh;
    }
    const double* xy = s.coords.data();
    for_parts(s.coords.size(), 1 << 16, [&](std::size_t a, std::size_t z) {
        for (std::size_t k = a; k < z; ++k) coords[k] = plain(xy[k]);
    });
    // The displacement lists: the k-th entry's node in pair k, then the terminator -1.
    for (int column = 0; column < 2; ++column) {
        const QdSections::List& list = s.lists[static_cast<std::size_t>(column)];
        const std::size_t count = list.entries();
        const double* from = list.first_value();
        const std::size_t step = list.step();
        for_parts(count, 1 << 16, [&](std::size_t a, std::size_t z) {
            for (std::size_t k = a; k < z; ++k) {
                const int node = list.node(k);
                // Both columns share one array of pairs: entry 3 of the y list puts its node in
                // prescribed_nodes[7], and for node 9 its value goes to nodal_displacements[19].
                b.prescribed_nodes[2 * k + static_cast<std::size_t>(column)] = node;
                nodal_displacements[2 * static_cast<std::size_t>(node) + static_cast<std::size_t>(column)] =
                    plain(from[k * step]);
            }
        });
        // Written for an empty list too, where it takes the first pair.
        b.prescribed_nodes[2 * count + static_cast<std::size_t>(column)] = -1;
        b.prescribed_counts[column] = static_cast<int>(count);
    }
    const QdSections::List& forces = s.lists[2];
    const double* force = forces.first_value();
    // Entries are stored one after another, so for a node listed twice the later force stays.
    for (std::size_t k = 0; k < forces.entries(); ++k) {
        const int node = forces.node(k);
        b.force_nodes[k] = node;
        for (std::size_t c = 0; c < 2; ++c)
            nodal_forces[2 * static_cast<std::size_t>(node) + c] = plain(force[k * forces.step() + c]);
    }
    b.force_nodes[forces.entries()] = -1;
    *b.force_count = static_cast<int>(forces.entries());
    // The flag only governs the copying; the stress list has been checked either way.
    if (read_nodal_stress_flag) results(s.lists[3], nodal_stress, 0, 3);
    return 1;
}

int read_held_results(const QdSections& s, const std::string& name, double* nodal_strain, double* nodal_stress)
{
    // Seven lists: the four of the common sections, checked again, and the three stored below.
    if (!sizes_fit(s, name, 7)) return 0;
    results(s.lists[4], nodal_stress, 3, 2);
    results(s.lists[5], nodal_strain, 0, 3);
    results(s.lists[6], nodal_strain, 3, 2);
    return 1;
}

// Without this, a held mesh with the same addresses would be taken as still in place after the
// text reader had overwritten it, and its copy skipped.
void forget_held_mesh() { held_mesh = {}; }
