// The XDMF front end on arbitrary bytes as the .xdmf: its own reading of
// Dimensions, inline numbers, times and topologies under libxml2 (heavy data
// that names an .h5 finds none). On success every cell's nodes must be
// points of the mesh and every array must hold one tuple per point or cell.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "xdmf/xdmf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool entered = (fuzzing::enter_scratch_folder(), true);
    (void)entered;
    if (!fuzzing::write_input("in.xdmf", data, size)) return 0;
    ImportMesh mesh;
    std::string error;
    if (!read_xdmf("in.xdmf", {}, &mesh, &error)) {
        if (error.empty()) fuzzing::broken("a refusal without a message", 0, 0);
        return 0;
    }
    const long long points = static_cast<long long>(mesh.points.size() / 3);
    if (mesh.points.size() % 3 != 0) fuzzing::broken("coordinates not in threes", 0, mesh.points.size());
    long long cells = 0;
    for (const CellBlock& block : mesh.blocks) {
        if (block.nodes_per_cell < 1 || block.connectivity.size() % block.nodes_per_cell != 0)
            fuzzing::broken("a block of part cells", cells, block.nodes_per_cell);
        for (std::size_t i = 0; i < block.connectivity.size(); ++i)
            if (block.connectivity[i] < 0 || block.connectivity[i] >= points)
                fuzzing::broken("a node outside the points", i, block.connectivity[i]);
        cells += static_cast<long long>(block.connectivity.size() / block.nodes_per_cell);
    }
    if (mesh.steps.empty()) fuzzing::broken("no step", 0, 0);
    for (const ImportStep& step : mesh.steps) {
        for (const DataArray& array : step.arrays) {
            const long long tuples = array.location == DataLocation::points ? points : cells;
            if (array.components < 1 ||
                static_cast<long long>(array.values.size()) != tuples * array.components)
                fuzzing::broken("an array of another length", tuples, array.values.size());
        }
    }
    return 0;
}
