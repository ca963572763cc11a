// A file of the viewer held as the values of its sections instead of their
// text: a model converted in memory for the viewer, whose readers take the
// values as they would have read them from the text (the same numbers, in
// the same places of the store), without formatting and parsing them.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct QdSections {
    std::vector<double> props;              // 3 per material
    std::vector<int> connectivity;          // 4 nodes per element
    std::vector<int> element_material;      // one per element
    std::vector<double> coords;             // x, y per node: coordinates, or deformed ones in a post file
    // A list after the coordinates: entries of a node and `width` values.
    struct List {
        std::vector<int> nodes;             // the entries' nodes; empty when every node has one in order
        std::size_t every_node = 0;         // with `nodes` empty: entries for nodes 0 to every_node - 1
        int width = 1;
        std::vector<double> values;         // width per entry
        std::size_t entries() const { return nodes.empty() ? every_node : nodes.size(); }
        int node(std::size_t k) const { return nodes.empty() ? static_cast<int>(k) : nodes[k]; }
    };
    // In the file's order: x and y displacements (prescribed ones in an
    // input file), forces, nodal stresses; then in a post file principal
    // stresses, nodal strains and principal strains.
    std::vector<List> lists;
    // JOB.ids held for the viewer: the CalculiX id of every node, 0 for one
    // added inside an element (the text then holds only its title line).
    std::vector<int> source_ids;
};

// A file held in memory: its name, its text (the descriptor of a memory
// file) and its sections' values (null for a file of text only).
struct HeldFile {
    std::string name;
    int fd = -1;
    std::shared_ptr<const QdSections> sections;
};

// What the readers (qd_reader.h) do with a file held as sections: the same
// values into the same places of the store, every check of a reference
// made, a problem said in one line (FILE: expected ..., found ...) with 0
// returned. Zeros come in as +0, as they do from the text "0".
struct boundary_set;
int read_held_common(const QdSections& s, const std::string& name, boundary_set b, int* connectivity, double* coords,
                     int* element_material, double* nodal_forces, double* material_props, double* nodal_stress,
                     double* nodal_displacements);
int read_held_results(const QdSections& s, const std::string& name, double* nodal_strain, double* nodal_stress);
