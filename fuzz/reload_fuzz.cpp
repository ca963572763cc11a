// A reload on arbitrary bytes: a post file is loaded (its input file
// missing), then a different input file (its post file missing) replaces
// it, through the store's real allocators, resized in place as at a reload.
// The input bytes hold the post file, a line "%%reload%%", then the input
// file. Whatever the first model left behind, the second must be read as if
// it were the only one: counts, references and bands within its own sizes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "model/qd_reader.h"
#include "app/reload.h"

namespace {

constexpr std::string_view separator = "\n%%reload%%\n";

bool store_allocated = false;

// Allocation as start-up does it the first time, and as a reload does it after.
void allocate_store()
{
    const std::size_t n = static_cast<std::size_t>(node_count);
    const std::size_t e = static_cast<std::size_t>(element_count);
    const std::size_t m = static_cast<std::size_t>(material_count);
    if (store_allocated) {
        qdReGetMemory(&nodal_double_block, store_doubles_needed(), &model_int_block, store_ints_needed(),
                      &material_props, m, &prescribed_block, n + 2, &nodal_result_block, 2 * n);
        qdReGetMemory_gr(&element_strain_bands, &element_stress_bands, e);
    } else {
        qdMemory(&nodal_double_block, store_doubles_needed(), &model_int_block, store_ints_needed(), &material_props,
                 m, &prescribed_block, n + 2, &nodal_result_block, 2 * n);
        qdMemory_gr(&element_strain_bands, &element_stress_bands, e);
    }
    layout_store();
}

void finish(const fuzzing::StoreSize& size)
{
    if (input_flag == 0)
        for (std::size_t i = 0; i < 2 * size.N; ++i) coords_before[i] = coords_after[i] - nodal_displacements[i];
    const std::size_t arrows = 2 * static_cast<std::size_t>(*force_count);
    if (store_allocated)
        qdReGetMemory2_gr(&force_arrow_block, arrows);
    else
        qdMemory2_gr(&force_arrow_block, arrows);
    store_allocated = true;
    layout_force_arrows();
    qdparameter(coords_after, nodal_strain, nodal_stress, nodal_displacements);
    fuzzing::check_view_parameters();
    qdset(current_boundary_set(), connectivity, coords_after, nodal_forces, force_arrow_vectors, nodal_strain,
          element_strain_bands, nodal_stress, element_stress_bands, nodal_displacements, nodal_displacement_bands);
    fuzzing::check_bands(size);
}

// One model from one file, the other file missing.
void load(DataFile& file, bool is_post)
{
    reset_for_reload();
    if (is_post)
        input_flag = 0;
    else
        post_flag = 0;
    allocate_store();
    const fuzzing::StoreSize size;
    read_nodal_stress_flag = 1;
    double* coords = is_post ? coords_after : coords_before;
    const int first = qdreader(current_boundary_set(), connectivity, coords, element_material, nodal_forces,
                               material_props, &file, nodal_stress, nodal_displacements);
    if (first != 0 && first != 1) fuzzing::broken("qdreader result", 0, first);
    if (is_post) {
        read_nodal_stress_flag = 0;
        const int second = qdreader_gr(&file, nodal_strain, nodal_stress);
        if (second != 0 && second != 1) fuzzing::broken("qdreader_gr result", 0, second);
    }
    fuzzing::check_loaded_store(size);
    finish(size);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::enter_scratch_folder();
    fuzzing::read_sections_in_blocks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = bytes.find(separator);
    if (cut == std::string_view::npos) return 0;
    const std::string_view post_bytes = bytes.substr(0, cut), input_bytes = bytes.substr(cut + separator.size());

    std::unique_ptr<DataFile> post(DataFile::from_bytes("beam.oqd", post_bytes));
    if (!post || !fuzzing::take_counts(*post)) return 0;
    load(*post, true);

    std::unique_ptr<DataFile> input(DataFile::from_bytes("other", input_bytes));
    if (!input || !fuzzing::take_counts(*input)) return 0;
    load(*input, false);
    return 0;
}
