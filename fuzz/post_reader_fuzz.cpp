// The post-file readers on arbitrary bytes: the common sections, then the
// principal stresses, strains and principal strains, as when the user types
// the name of a post file whose input file is missing.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "model/qd_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::enter_scratch_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<DataFile> file(fuzzing::memory_file("beam.oqd", data, size));
    if (!file || !fuzzing::take_counts(*file)) return 0;

    input_flag = 0;
    post_flag = 1;
    fuzzing::ExactStore store;
    read_nodal_stress_flag = 1;
    const int first = qdreader(current_boundary_set(), connectivity, coords_after, element_material, nodal_forces,
                               material_props, file.get(), nodal_stress, nodal_displacements);
    read_nodal_stress_flag = 0;
    const int second = qdreader_gr(file.get(), nodal_strain, nodal_stress);
    if (first != 0 && first != 1) fuzzing::broken("qdreader result", 0, first);
    if (second != 0 && second != 1) fuzzing::broken("qdreader_gr result", 0, second);
    if (first == 0 && second == 1) fuzzing::broken("qdreader_gr went on after qdreader gave up", 0, 0);
    fuzzing::check_loaded_store(store);
    fuzzing::finish_load(store);
    return 0;
}
