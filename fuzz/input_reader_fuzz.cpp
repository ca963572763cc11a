// The input-file reader on arbitrary bytes: the file is the typed one (its
// counts size the store) and there is no post file, as when the user types
// the name of an input file whose post file is missing.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "model/qd_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::enter_scratch_folder();
    fuzzing::read_sections_in_blocks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<DataFile> file(fuzzing::memory_file("beam", data, size));
    if (!file || !fuzzing::take_counts(*file)) return 0;

    input_flag = 1;
    post_flag = 0;
    fuzzing::ExactStore store;
    read_nodal_stress_flag = 1;
    const int result = qdreader(current_boundary_set(), connectivity, coords_before, element_material, nodal_forces,
                                material_props, file.get(), nodal_stress, nodal_displacements);
    if (result != 0 && result != 1) fuzzing::broken("qdreader result", 0, result);
    if (result == 1 && file->broken) fuzzing::broken("qdreader succeeded on a file it gave up on", 0, 0);
    fuzzing::check_loaded_store(store);
    fuzzing::finish_load(store);
    return 0;
}
