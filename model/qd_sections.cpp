#include "model/qd_sections.h"

#include <cstdio>

#include "model/cores.h"
#include "model/model_store.h"

namespace {

double plain(double v) { return v == 0 ? 0.0 : v; }  // -0 too: the text gives "0"

bool problem(const std::string& name, const std::string& expected, const std::string& found)
{
    std::printf("%s: expected %s, found %s\n", name.c_str(), expected.c_str(), found.c_str());
    ++reader_problem_count;
    return false;
}

bool sizes_fit(const QdSections& s, const std::string& name, std::size_t lists)
{
    const std::size_t e = static_cast<std::size_t>(element_count), n = static_cast<std::size_t>(node_count);
    if (s.props.size() != 3 * static_cast<std::size_t>(material_count) || s.connectivity.size() != 4 * e ||
        s.element_material.size() != e || s.coords.size() != 2 * n || s.lists.size() < lists)
        return problem(name, "sections of the counts' sizes", "sections of other sizes");
    for (std::size_t l = 0; l < lists; ++l) {
        const QdSections::List& list = s.lists[l];
        if (list.entries() > n || list.values.size() != list.entries() * static_cast<std::size_t>(list.width))
            return problem(name, "lists of at most " + std::to_string(n) + " entries", "a longer list");
        for (int node : list.nodes)
            if (node < 0 || node >= node_count) return problem(name, "node numbers of 0 to " + std::to_string(n - 1), std::to_string(node));
    }
    for (int node : s.connectivity)
        if (node < 0 || node >= node_count) return problem(name, "node numbers of 0 to " + std::to_string(n - 1), std::to_string(node));
    for (int m : s.element_material)
        if (m < 0 || m >= material_count) return problem(name, "material numbers of 0 to " + std::to_string(material_count - 1), std::to_string(m));
    return true;
}

// values[5 n + first + c] of every entry, as the text reader's result lists.
void results(const QdSections::List& list, double* values, int first, int components)
{
    for_parts(list.entries(), 1 << 16, [&](std::size_t a, std::size_t b) {
        for (std::size_t k = a; k < b; ++k)
            for (int c = 0; c < components; ++c)
                values[5 * static_cast<std::size_t>(list.node(k)) + static_cast<std::size_t>(first + c)] =
                    plain(list.values[k * static_cast<std::size_t>(list.width) + static_cast<std::size_t>(c)]);
    });
}

}  // namespace

int read_held_common(const QdSections& s, const std::string& name, boundary_set b, int* connectivity, double* coords,
                     int* element_material, double* nodal_forces, double* material_props, double* nodal_stress,
                     double* nodal_displacements)
{
    if (console_echo && !data_echo)
        std::printf(" number of elements:%d nodes:%d materials:%d modes:%d dof:%d \n Plane Theory :%d \n", element_count,
                    node_count, material_count, mode_count, dof_count, plane_theory);
    if (!sizes_fit(s, name, 4)) return 0;
    for (std::size_t k = 0; k < s.props.size(); ++k) material_props[k] = plain(s.props[k]);
    for_parts(s.element_material.size(), 1 << 16, [&](std::size_t a, std::size_t z) {
        std::copy(s.connectivity.begin() + static_cast<std::ptrdiff_t>(4 * a),
                  s.connectivity.begin() + static_cast<std::ptrdiff_t>(4 * z), connectivity + 4 * a);
        std::copy(s.element_material.begin() + static_cast<std::ptrdiff_t>(a),
                  s.element_material.begin() + static_cast<std::ptrdiff_t>(z), element_material + a);
    });
    for_parts(s.coords.size(), 1 << 16, [&](std::size_t a, std::size_t z) {
        for (std::size_t k = a; k < z; ++k) coords[k] = plain(s.coords[k]);
    });
    // The displacement lists: the k-th entry's node in pair k, then the terminator -1.
    for (int column = 0; column < 2; ++column) {
        const QdSections::List& list = s.lists[static_cast<std::size_t>(column)];
        const std::size_t count = list.entries();
        for_parts(count, 1 << 16, [&](std::size_t a, std::size_t z) {
            for (std::size_t k = a; k < z; ++k) {
                const int node = list.node(k);
                b.prescribed_nodes[2 * k + static_cast<std::size_t>(column)] = node;
                nodal_displacements[2 * static_cast<std::size_t>(node) + static_cast<std::size_t>(column)] =
                    plain(list.values[k * static_cast<std::size_t>(list.width)]);
            }
        });
        b.prescribed_nodes[2 * count + static_cast<std::size_t>(column)] = -1;
        b.prescribed_counts[column] = static_cast<int>(count);
    }
    const QdSections::List& forces = s.lists[2];
    for (std::size_t k = 0; k < forces.entries(); ++k) {
        const int node = forces.node(k);
        b.force_nodes[k] = node;
        for (std::size_t c = 0; c < 2; ++c)
            nodal_forces[2 * static_cast<std::size_t>(node) + c] = plain(forces.values[k * static_cast<std::size_t>(forces.width) + c]);
    }
    b.force_nodes[forces.entries()] = -1;
    *b.force_count = static_cast<int>(forces.entries());
    if (read_nodal_stress_flag) results(s.lists[3], nodal_stress, 0, 3);
    return 1;
}

int read_held_results(const QdSections& s, const std::string& name, double* nodal_strain, double* nodal_stress)
{
    if (!sizes_fit(s, name, 7)) return 0;
    results(s.lists[4], nodal_stress, 3, 2);
    results(s.lists[5], nodal_strain, 0, 3);
    results(s.lists[6], nodal_strain, 3, 2);
    return 1;
}
