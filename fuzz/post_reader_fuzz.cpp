// The post-file readers on arbitrary bytes: the common sections, then the
// principal stresses, strains and principal strains, as when the user types
// the name of a post file whose input file is missing. The long sections
// are read in blocks of a few bytes, and the same bytes are read again by
// one reader: both must leave the same store, position, echo length and
// problem count.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "model/echo_format.h"
#include "model/qd_reader.h"

namespace {

// What one reading leaves behind, kept by value so that two readings can be compared after the
// first store is gone.
struct Outcome {
    int first = 0, second = 0;
    std::size_t position = 0;
    std::uint64_t echoed = 0;
    int problems = 0;
    std::vector<double> doubles;
    std::vector<int> ints;
};

// The echo and problem counters run on across readings, so their values at entry are subtracted: a
// total going from 500 to 620 gives 120. The stress flag is 1 for qdreader and back to 0 before
// qdreader_gr, which is called even when qdreader returned 0.
void read_post_file(DataFile& file, Outcome* o)
{
    const std::uint64_t echoed = echo_bytes_total;
    const int problems = reader_problem_count;
    read_nodal_stress_flag = 1;
    o->first = qdreader(current_boundary_set(), connectivity, coords_after, element_material, nodal_forces,
                        material_props, &file, nodal_stress, nodal_displacements);
    read_nodal_stress_flag = 0;
    o->second = qdreader_gr(&file, nodal_strain, nodal_stress);
    o->position = static_cast<std::size_t>(file.pos - file.begin());
    o->echoed = echo_bytes_total - echoed;
    o->problems = reader_problem_count - problems;
}

// Copies the arrays at their full size, so force_nodes entries past the force count are compared
// too. The bands and coords_before are left out because finish_load fills them later.
void keep_store(const fuzzing::ExactStore& s, Outcome* o)
{
    auto add = [](auto& to, const auto* from, std::size_t n) { to.insert(to.end(), from, from + n); };
    add(o->doubles, coords_after, 2 * s.N);
    add(o->doubles, nodal_forces, 2 * s.N);
    add(o->doubles, nodal_displacements, 2 * s.N);
    add(o->doubles, material_props, 3 * s.M);
    add(o->doubles, nodal_stress, 5 * s.N);
    add(o->doubles, nodal_strain, 5 * s.N);
    add(o->ints, connectivity, 4 * s.E);
    add(o->ints, element_material, s.E);
    add(o->ints, force_nodes, s.N + 1);
    add(o->ints, force_count, 1);
    add(o->ints, prescribed_nodes, 2 * (s.N + 1));
    add(o->ints, prescribed_counts, 2);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::enter_scratch_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<DataFile> file(fuzzing::memory_file("beam.oqd", data, size));
    if (!file || !fuzzing::take_counts(*file)) return 0;
    const char* after_counts = file->pos;

    // Both flags must be set before a store is built: its constructor gives coords_after an array
    // of its own only when post_flag is nonzero.
    input_flag = 0;
    post_flag = 1;
    Outcome serial;
    {
        // This store frees its arrays at the closing brace, so its contents are copied out before
        // that.
        fuzzing::ExactStore store;
        section_workers = 1;
        read_post_file(*file, &serial);
        keep_store(store, &serial);
    }
    // The counts are already taken, so the second reading starts just after them, with the mark of
    // a file given up on cleared.
    file->pos = after_counts;
    file->broken = false;
    fuzzing::ExactStore store;
    fuzzing::read_sections_in_blocks();
    // Replaces the 40 set by the call above, so it must follow it. Sizes run from 16 to 63 bytes:
    // an input of 100 bytes gives 16 + 4 = 20.
    section_block_bytes = 16 + size % 48;
    Outcome blocks;
    read_post_file(*file, &blocks);
    keep_store(store, &blocks);
    if (blocks.first != serial.first || blocks.second != serial.second) fuzzing::broken("result in blocks", 0, blocks.first);
    if (blocks.position != serial.position)
        fuzzing::broken("position in blocks", static_cast<long long>(serial.position), static_cast<long long>(blocks.position));
    if (blocks.echoed != serial.echoed)
        fuzzing::broken("echo length in blocks", static_cast<long long>(serial.echoed), static_cast<long long>(blocks.echoed));
    if (blocks.problems != serial.problems) fuzzing::broken("problems in blocks", serial.problems, blocks.problems);
    if (blocks.ints != serial.ints) fuzzing::broken("stored numbers in blocks", 0, 0);
    // Comparing bytes lets a NaN match itself and tells -0.0 from 0.0. The index follows the order
    // in keep_store: with 4 nodes and 1 material, index 30 is the fourth nodal stress value, as
    // stresses start at 27.
    for (std::size_t i = 0; i < serial.doubles.size(); ++i)
        if (std::memcmp(&blocks.doubles[i], &serial.doubles[i], sizeof(double)) != 0)
            fuzzing::broken("stored values in blocks", static_cast<long long>(i), 0);
    const int first = blocks.first, second = blocks.second;
    if (first != 0 && first != 1) fuzzing::broken("qdreader result", 0, first);
    if (second != 0 && second != 1) fuzzing::broken("qdreader_gr result", 0, second);
    if (first == 0 && second == 1) fuzzing::broken("qdreader_gr went on after qdreader gave up", 0, 0);
    // Ranges are checked before finish_load, which sizes the arrows by the force count and uses
    // the stored node numbers as indices.
    fuzzing::check_loaded_store(store);
    fuzzing::finish_load(store);
    return 0;
}
