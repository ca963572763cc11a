// A file of the viewer held as the values of its sections instead of their
// text: a model converted in memory for the viewer, whose readers take the
// values as they would have read them from the text (the same numbers, in
// the same places of the store), without formatting and parsing them.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// An array of the sections, held by every file that has it and by whoever
// made it: the input file and the post files of one model share their
// mesh, and a conversion hands over its arrays instead of copies of them.
template <class T>
class HeldArray {
public:
    HeldArray() = default;
    HeldArray(std::vector<T> values) : values_(std::make_shared<const std::vector<T>>(std::move(values))) {}
    HeldArray(std::initializer_list<T> values) : HeldArray(std::vector<T>(values)) {}
    const std::vector<T>& values() const { return values_ ? *values_ : none(); }
    std::size_t size() const { return values().size(); }
    bool empty() const { return values().empty(); }
    const T* data() const { return values().data(); }
    const T& operator[](std::size_t k) const { return values()[k]; }
    // Both hold the very same array (not merely equal values).
    bool same(const HeldArray& other) const { return values_ != nullptr && values_ == other.values_; }

private:
    static const std::vector<T>& none()
    {
        static const std::vector<T> empty;
        return empty;
    }
    std::shared_ptr<const std::vector<T>> values_;
};

struct QdSections {
    std::vector<double> props;              // 3 per material
    HeldArray<int> connectivity;            // 4 nodes per element
    HeldArray<int> element_material;        // one per element
    HeldArray<double> coords;               // x, y per node: coordinates, or deformed ones in a post file
    // A list after the coordinates: entries of a node and `width` values.
    struct List {
        std::vector<int> nodes;             // the entries' nodes; empty when every node has one in order
        std::size_t every_node = 0;         // with `nodes` empty: entries for nodes 0 to every_node - 1
        int width = 1;
        std::vector<double> values;         // width per entry, unless `held` has them
        // The values where the conversion made them, strided: entry k's
        // value c at held.get()[stride * k + c], of held_count values there.
        std::shared_ptr<const double> held = nullptr;
        std::size_t stride = 0, held_count = 0;
        std::size_t entries() const { return nodes.empty() ? every_node : nodes.size(); }
        int node(std::size_t k) const { return nodes.empty() ? static_cast<int>(k) : nodes[k]; }
        // Where entry 0's values start, and how far apart entries are.
        const double* first_value() const { return held ? held.get() : values.data(); }
        std::size_t step() const { return held ? stride : static_cast<std::size_t>(width); }
        // Every entry has its values.
        bool complete() const
        {
            const std::size_t n = entries(), w = static_cast<std::size_t>(width);
            if (!held) return values.size() == n * w;
            return n == 0 || (stride >= w && (n - 1) * stride + w <= held_count);
        }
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
// The store's connectivity and element materials were copied from held
// sections last: the next file of one load whose sections share that very
// mesh (the input file after its post file) leaves them as they are. Whatever
// else writes or remakes them (a new layout, a file read as text) calls this.
void forget_held_mesh();
