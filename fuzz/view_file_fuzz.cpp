// qdview.dat on arbitrary bytes: the re-read of the view parameters and the
// colour bands that follow it, on a fixed small model.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/view_file.h"
#include "fuzz/fuzz_support.h"
#include "model/data_file.h"

namespace {

std::unique_ptr<fuzzing::ExactStore> model;

// Two elements on six nodes, one force, results of both signs.
void build_model()
{
    const int counts[5] = {2, 6, 1, 0, 1};
    set_counts(counts);
    input_flag = post_flag = 1;
    model = std::make_unique<fuzzing::ExactStore>();
    const int corners[8] = {0, 1, 4, 3, 1, 2, 5, 4};
    for (int i = 0; i < 8; ++i) connectivity[i] = corners[i];
    for (int n = 0; n < 6; ++n) {
        coords_before[2 * n] = coords_after[2 * n] = n % 3;
        coords_before[2 * n + 1] = coords_after[2 * n + 1] = n / 3;
        nodal_displacements[2 * n] = 1e-3 * n;
        nodal_displacements[2 * n + 1] = -2e-3 * n;
        for (int p = 0; p < 5; ++p) {
            nodal_stress[5 * n + p] = (n - 2.5) * (p + 1);
            nodal_strain[5 * n + p] = (2.5 - n) * 1e-4 * (p + 1);
        }
    }
    force_nodes[0] = 5;
    force_nodes[1] = -1;
    *force_count = 1;
    nodal_forces[11] = -100.0;
    model->take_force_arrows();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::enter_scratch_folder();
    build_model();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Fresh settings from the model (qdview.dat goes to memory), then the user's edit.
    qdparameter(coords_after, nodal_strain, nodal_stress, nodal_displacements);
    // The bytes as qdviewreader would find them in the file.
    std::unique_ptr<DataFile> file(
        DataFile::from_bytes("qdview.dat", std::string_view(reinterpret_cast<const char*>(data), size)));
    std::string problem;
    read_view_data(*file, &problem);
    qdset(current_boundary_set(), connectivity, coords_after, nodal_forces, force_arrow_vectors, nodal_strain,
          element_strain_bands, nodal_stress, element_stress_bands, nodal_displacements, nodal_displacement_bands);
    fuzzing::check_range("displacement band", nodal_displacement_bands, 12, 0, band_count - 1);
    fuzzing::check_range("element stress band", element_stress_bands, 40, 0, band_count - 1);
    fuzzing::check_range("element strain band", element_strain_bands, 40, 0, band_count - 1);
    return 0;
}
