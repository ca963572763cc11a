// The CalculiX deck (JOB.inp) as ccx2qd needs it: four-node plane elements,
// their nodes, sets, materials and sections, the supports and point loads,
// and the steps with what they ask ccx to write into the .frd.
//
// The reader works on bytes in memory and names every problem as
// file:line: expected ..., found ...; reading files (the deck and its
// *INCLUDE files) is a thin layer on top.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ccx/ccx_elements.h"

enum class CcxProcedure { none, statics, frequency, buckle, other };

// What the deck says about one *STEP.
struct CcxStep {
    CcxProcedure procedure = CcxProcedure::none;
    std::string procedure_name;     // the procedure keyword as the deck names it ("*HEAT TRANSFER")
    int requested_modes = 0;        // *FREQUENCY, *BUCKLE: the number of eigenvalues asked for
    double period = 1;              // *STATIC: the step's time period
    std::string where;              // "file:line" of the *STEP line
    bool writes_u = false;          // *NODE FILE / *NODE OUTPUT ask for U
    bool writes_s = false;          // *EL FILE / *ELEMENT OUTPUT ask for S
    bool writes_e = false;          // *EL FILE / *ELEMENT OUTPUT ask for E
    // Supports and point loads in force during the step, per node index.
    std::vector<std::uint8_t> fixed;  // bit 0: x prescribed, bit 1: y prescribed
    std::vector<double> prescribed;   // 2 per node: the prescribed x and y values
    std::vector<std::uint8_t> loaded; // bit 0: a force x given, bit 1: a force y given
    std::vector<double> forces;       // 2 per node: force x and y at the step's end, summed over the *CLOAD lines
};

struct CcxMaterial {
    std::string name;  // as CalculiX knows it (upper case)
    double youngs = 0, poisson = 0, density = 0;
};

struct CcxDeck {
    std::string name;  // the deck's file name, for messages
    // Nodes used by the elements, in ascending id order: index = position.
    // They are the nodes of the .frd; the viewer's nodes are these and then
    // the nodes added inside cut elements (one per entry of cut.added_element).
    std::vector<int> node_ids;
    std::vector<double> coords;  // x, y per viewer node (the added ones from the shape functions)
    int unused_nodes = 0;        // nodes of *NODE that no element uses (left out, as ccx leaves them out of the .frd)
    // Elements of the deck in ascending id order.
    std::vector<int> element_ids;
    std::vector<unsigned char> element_family;  // family number (ccx/ccx_elements.h) per element
    std::vector<int> element_nodes;             // ccx_max_element_nodes node indices per element, as listed
    // The viewer's elements: the deck's elements cut into four-node quads
    // (the cut's connectivity is moved into connectivity).
    CcxCut cut;
    std::vector<int> connectivity;      // 4 node indices per viewer element
    std::vector<int> element_material;  // index into materials, per viewer element
    std::vector<CcxMaterial> materials; // in the order sections first use them
    int theory = 1;                     // 1 plane stress, 2 plane strain, 3 axisymmetric
    std::string element_type;           // the types of the elements in order of first use: "CPS8, CPS6"
    std::vector<CcxStep> steps;
    std::vector<std::string> notes;     // what was read past or read in a way the user should know of
    std::size_t viewer_nodes() const { return coords.size() / 2; }
};

// Gives the bytes of a file that *INCLUDE names (already joined to the deck's
// folder); false with *error set when it cannot.
using CcxIncludeReader = std::function<bool(const std::string& path, std::string* bytes, std::string* error)>;

// Told, on the reading thread, as soon as the deck's nodes are numbered:
// from then on deck.node_ids, deck.name and the steps' procedures and
// requests stay as they are (the cut, the sections and the supports are
// still to come), and viewer_nodes is the count of viewer nodes there will
// be. Work that needs no more may start on other threads then.
using CcxNumbered = std::function<void(const CcxDeck& deck, std::size_t viewer_nodes)>;

// Reads a deck from memory. `name` is used in messages and to place included
// files (their paths are relative to the deck's folder). False with one line
// in *error (file:line: expected ..., found ...) on the first problem.
bool read_ccx_deck(const std::string& name, std::string_view bytes, const CcxIncludeReader& include, CcxDeck* deck,
                   std::string* error, const CcxNumbered& numbered = {});

// Reads the deck file at `path` and its *INCLUDE files from disk.
bool read_ccx_deck_file(const std::string& path, CcxDeck* deck, std::string* error, const CcxNumbered& numbered = {});

// Maps CalculiX ids to indices: a table when the ids are dense enough, else a search.
class CcxIdIndex {
public:
    explicit CcxIdIndex(const std::vector<int>& sorted_ids);
    int find(long long id) const;  // -1 when there is no such id
    int id(int index) const { return ids_[static_cast<std::size_t>(index)]; }

private:
    const std::vector<int>& ids_;
    std::vector<int> table_;
    int lowest_ = 0;
};
