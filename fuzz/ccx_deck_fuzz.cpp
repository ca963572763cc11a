// The CalculiX deck reader on arbitrary bytes. An *INCLUDE of a name ending
// in "mesh.inc" gets a small mesh, one ending in "nodes.inc" node lines that
// continue the open block; any other include is missing. On success every
// number of the result, the cut into viewer elements too, must point inside
// its arrays.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "ccx/ccx_deck.h"

namespace {

// The sets NALL and EALL give a deck that includes this mesh names for its later lines to refer
// to.
const char* const mesh =
    "*NODE, NSET=NALL\n1, 0, 0\n2, 1, 0\n3, 1, 1\n4, 0, 1\n"
    "*ELEMENT, TYPE=CPS4, ELSET=EALL\n1, 1, 2, 3, 4\n";

// The length is tested before the suffix: for a path of 3 characters, size() - 8 would wrap to a
// huge position and compare would throw std::out_of_range.
bool include(const std::string& path, std::string* bytes, std::string* error)
{
    if (path.size() >= 8 && path.compare(path.size() - 8, 8, "mesh.inc") == 0) {
        *bytes = mesh;
        return true;
    }
    // Nodes 1 to 4 repeat those of the mesh, so a deck that includes both defines them twice; 5 to
    // 8 are the midpoints of the square's sides.
    if (path.size() >= 9 && path.compare(path.size() - 9, 9, "nodes.inc") == 0) {
        *bytes = "1, 0, 0\n2, 1, 0\n3, 1, 1\n4, 0, 1\n5, 0.5, 0\n6, 1, 0.5\n7, 0.5, 1\n8, 0, 0.5\n";
        return true;
    }
    *error = "no readable file " + path;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CcxDeck deck;
    std::string error;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!read_ccx_deck("fuzz/job.inp", bytes, include, &deck, &error)) {
        // A refused deck is a normal outcome, so only the message is checked: it must start with
        // the job's folder or mesh.inc, or hold ".inc:" somewhere, which covers includes named
        // with a folder.
        if (error.rfind("fuzz/", 0) != 0 && error.rfind("mesh.inc", 0) != 0 && error.find(".inc:") == std::string::npos)
            fuzzing::broken("message without file:line", 0, static_cast<long long>(error.size()));
        return 0;
    }
    const std::size_t n = deck.node_ids.size(), e = deck.element_ids.size();
    // Each entry of added_element stands for one node beyond the deck's own: 21 deck nodes and 2
    // added ones need 46 coordinates.
    const std::size_t viewer_nodes = n + deck.cut.added_element.size(), viewer_elements = deck.cut.source.size();
    if (deck.coords.size() != 2 * viewer_nodes)
        fuzzing::broken("coordinates per node", 0, static_cast<long long>(deck.coords.size()));
    if (deck.connectivity.size() != 4 * viewer_elements || deck.element_material.size() != viewer_elements ||
        deck.element_family.size() != e || deck.element_nodes.size() != ccx_max_element_nodes * e)
        fuzzing::broken("element arrays", 0, static_cast<long long>(deck.connectivity.size()));
    // Corners may point at added nodes, hence the limit viewer_nodes, while element_nodes below
    // must stay within the deck's own n and may hold -1.
    fuzzing::check_range("connectivity", deck.connectivity.data(), deck.connectivity.size(), 0,
                         static_cast<long long>(viewer_nodes) - 1);
    fuzzing::check_range("element material", deck.element_material.data(), viewer_elements, 0,
                         static_cast<long long>(deck.materials.size()) - 1);
    fuzzing::check_range("element nodes", deck.element_nodes.data(), deck.element_nodes.size(), -1,
                         static_cast<long long>(n) - 1);
    fuzzing::check_range("cut source", deck.cut.source.data(), viewer_elements, 0, static_cast<long long>(e) - 1);
    // Equal neighbours fail too, so this also rules out duplicate ids.
    for (std::size_t k = 1; k < n; ++k)
        if (deck.node_ids[k] <= deck.node_ids[k - 1]) fuzzing::broken("node ids ascending", static_cast<long long>(k), 0);
    for (const CcxStep& s : deck.steps)
        if (s.fixed.size() != n || s.loaded.size() != n || s.prescribed.size() != 2 * n || s.forces.size() != 2 * n)
            fuzzing::broken("step arrays per node", 0, static_cast<long long>(s.fixed.size()));
    return 0;
}
