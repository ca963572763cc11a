// Extremes and colour bands on a 1000 x 1000 element plate (1,002,001 nodes),
// built straight into the store so only the analysis is timed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "analysis/analysis_state.h"
#include "model/model_store.h"

namespace {

constexpr int plate_cells = 1000;

void build_plate()
{
    const int nx = plate_cells, ny = plate_cells;
    node_count = (nx + 1) * (ny + 1);
    element_count = nx * ny;
    material_count = 1;
    dof_count = 2 * node_count;
    post_flag = 1;
    input_flag = 1;
    const std::size_t n = static_cast<std::size_t>(node_count);
    qdMemory(&nodal_double_block, store_doubles_needed(), &model_int_block, store_ints_needed(), &material_props, 1,
             &prescribed_block, n + 2, &nodal_result_block, 2 * n);
    qdMemory_gr(&element_strain_bands, &element_stress_bands, static_cast<std::size_t>(element_count));
    // The loops below write through the store's array pointers, so the blocks are allocated and
    // laid out first.
    layout_store();

    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            // Nodes are numbered row by row, nx + 1 to a row: i = 2, j = 1 gives 1 * 1001 + 2 =
            // 1003.
            const std::size_t k = static_cast<std::size_t>(j) * (nx + 1) + i;
            const double x = 0.01 * i, y = 0.01 * j;
            coords_before[2 * k] = x;
            coords_before[2 * k + 1] = y;
            const double ux = 1e-3 * std::sin(x) * y, uy = -2e-3 * x * x;
            nodal_displacements[2 * k] = ux;
            nodal_displacements[2 * k + 1] = uy;
            coords_after[2 * k] = x + ux;
            coords_after[2 * k + 1] = y + uy;
            for (int p = 0; p < 5; ++p) {
                nodal_stress[5 * k + p] = 100.0 * std::cos(x + 0.3 * p) * std::exp(-0.1 * y);
                nodal_strain[5 * k + p] = 1e-4 * (x - (p + 1) * y) + 1e-5 * std::sin(3.0 * x * y);
            }
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const std::size_t e = static_cast<std::size_t>(j) * nx + i;
            const int m = j * (nx + 1) + i;
            // The corners go round the cell from its lowest node: element 0 gets nodes 0, 1, 1002
            // and 1001.
            connectivity[4 * e] = m;
            connectivity[4 * e + 1] = m + 1;
            connectivity[4 * e + 2] = m + nx + 2;
            connectivity[4 * e + 3] = m + nx + 1;
        }
    // Forces along the top edge.
    *force_count = nx + 1;
    // The last row holds nodes 1,001,000 to 1,002,000; their y forces run from -1 to -1001.
    for (int i = 0; i <= nx; ++i) {
        const int m = ny * (nx + 1) + i;
        force_nodes[i] = m;
        nodal_forces[2 * m + 1] = -1.0 - i;
    }
    // No node has the number -1, so it can stand behind the 1001 entries as the end mark.
    force_nodes[nx + 1] = -1;
    // Two doubles per force, so *force_count must be set before this call: 1001 forces take 2002.
    qdMemory2_gr(&force_arrow_block, 2 * static_cast<std::size_t>(*force_count));
    layout_force_arrows();
}

// qdparameter writes qdview.dat into the working directory: keep it out of the source tree.
struct scratch_folder {
    // Initialised before the constructor body runs, so it holds the folder that was current before
    // the change.
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path path;
    scratch_folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "teldra-bench-XXXXXX").string();
        // mkdtemp replaces the X's in pattern itself, so afterwards the string names the new
        // folder.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
        std::filesystem::current_path(path);
    }
    ~scratch_folder()
    {
        std::error_code ec;
        // Steps out before deleting, so the process is not left in a removed folder. The
        // error_code forms report failure without throwing, which a destructor must not do.
        std::filesystem::current_path(previous, ec);
        std::filesystem::remove_all(path, ec);
    }
};

void BM_qdparameter(benchmark::State& state)
{
    // Not timed, as it stands before the loop; the library may call this function several times,
    // and each call fills the plate again.
    build_plate();
    scratch_folder folder;
    for (auto _ : state) benchmark::DoNotOptimize(qdparameter(coords_after, nodal_strain, nodal_stress, nodal_displacements));
    state.counters["nodes"] = node_count;
}
BENCHMARK(BM_qdparameter)->Unit(benchmark::kMillisecond);

void BM_qdset(benchmark::State& state)
{
    build_plate();
    {
        // qdparameter comes before qdset, as in load_model. This run is not timed, and its folder
        // is gone before the timed loop starts.
        scratch_folder folder;
        qdparameter(coords_after, nodal_strain, nodal_stress, nodal_displacements);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(qdset(current_boundary_set(), connectivity, coords_after, nodal_forces,
                                       force_arrow_vectors, nodal_strain, element_strain_bands, nodal_stress,
                                       element_stress_bands, nodal_displacements, nodal_displacement_bands));
    state.counters["elements"] = element_count;
}
BENCHMARK(BM_qdset)->Unit(benchmark::kMillisecond);

}  // namespace
