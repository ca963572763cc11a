/*
 * Keeps the one loaded model in global counts, owning blocks and views into those blocks. A load
 * sets the counts, has the blocks allocated or zeroed through one template, then points the views
 * at offsets worked out from the same counts, so sizes and offsets must change together. The force
 * arrows come last, because their size is known only once the force count has been read. The rest
 * settles how many threads share long work and brings large memory ranges in ahead of use.
 */
#include "model/model_store.h"

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "model/cores.h"
#include "model/qd_sections.h"

int element_count = 0;
int node_count = 0;
int material_count = 0;
int mode_count = 0;
int plane_theory = 0;
int dof_count = 0;

double* nodal_double_block = nullptr;
int* model_int_block = nullptr;
double* material_props = nullptr;
int* prescribed_block = nullptr;
double* nodal_result_block = nullptr;
band_index* element_stress_bands = nullptr;
band_index* element_strain_bands = nullptr;
double* force_arrow_block = nullptr;

// These own nothing and are never freed: each points into a block above and is stale once that
// block is reallocated, until the layout functions run again.
double* coords_after = nullptr;
double* coords_before = nullptr;
double* nodal_forces = nullptr;
double* nodal_displacements = nullptr;
int* connectivity = nullptr;
int* element_material = nullptr;
int* force_nodes = nullptr;
int* force_count = nullptr;
int* nodal_displacement_bands = nullptr;
int* prescribed_nodes = nullptr;
int* prescribed_counts = nullptr;
double* nodal_stress = nullptr;
double* nodal_strain = nullptr;
double* force_arrow_tails = nullptr;
double* force_arrow_vectors = nullptr;

int input_flag = 1;
int post_flag = 1;
int read_nodal_stress_flag = 1;
int chosen_mode = 0;
int console_echo = 1;
std::vector<std::string> console_answers;
int data_echo = 1;
int reader_problem_count = 0;
int section_workers = 0;
std::size_t section_min_bytes = std::size_t{1} << 20;
std::size_t section_block_bytes = std::size_t{1} << 20;
bool section_threads = true;
unsigned model_generation = 0;
std::vector<int> source_node_ids;

namespace {

// Bytes of the allocation at each place, for the ones of the same size again.
struct held_block {
    // Address of the global pointer variable, not of the memory it points to, so the key stays the
    // same when the block moves.
    const void* place;
    std::size_t bytes;
};
std::vector<held_block> held_blocks;

// An unknown place gets an entry of 0 bytes. The reference lasts only until the next push_back, so
// acquire looks up one place at a time.
std::size_t& held_bytes(const void* place)
{
    for (held_block& h : held_blocks)
        if (h.place == place) return h.bytes;
    held_blocks.push_back({place, 0});
    return held_blocks.back().bytes;
}

// One routine serves first allocation and resize: the old contents are never
// kept, so free + calloc is both correct and cheaper than realloc + memset.
// A zero-size request gets one record, so it never looks like a failure.
// An allocation of the very size it had (the next step of the same model) is
// zeroed where it is, on every core: its pages are in memory already, where
// fresh ones would each cost a fault when first written.
template <typename T>
void acquire(T** place, std::size_t records, std::size_t record_size, const char* message)
{
    std::size_t& held = held_bytes(place);
    const std::size_t bytes = (records == 0 ? 1 : records) * record_size * sizeof(T);
    // The null test matters after release_store, which clears the pointers but leaves the recorded
    // sizes: a size match alone would then zero through a null pointer.
    if (*place != nullptr && held == bytes) {
        char* base = reinterpret_cast<char*>(*place);
        for_parts(bytes, std::size_t{1} << 22,
                  [base](std::size_t first, std::size_t last) { std::memset(base + first, 0, last - first); });
        return;
    }
    held = 0;
    // Freed before the new request, so the old and new blocks never take up memory together.
    std::free(*place);
    *place = nullptr;
    std::size_t count = records == 0 ? 1 : records;
    void* p = std::calloc(count, record_size * sizeof(T));
    if (p == nullptr) {
        std::fputs(message, stdout);
        std::exit(1);
    }
    *place = static_cast<T*>(p);
    held = bytes;
}

int get_memory(double** doubles_block, std::size_t doubles, int** ints_block, std::size_t ints,
               double** matl, std::size_t materials, int** pairs_block, std::size_t pairs,
               double** results_block, std::size_t records)
{
    acquire(doubles_block, doubles, 1, "failed to allocate memory for doubles\n ");
    acquire(matl, materials, 3, "failed to allocate memory for matl doubles\n ");
    acquire(ints_block, ints, 1, "failed to allocate memory for integers\n ");
    acquire(pairs_block, pairs, 2, "failed to allocate memory for XYI integers\n ");
    acquire(results_block, records, 5, "failed to allocate memory for SDIM doubles\n ");
    return 1;
}

int get_band_memory(band_index** strain_bands, band_index** stress_bands, std::size_t elements)
{
    // Both tables have the same type, so the compiler cannot catch a swap: strain comes first in
    // the parameters, though stress is allocated first.
    acquire(stress_bands, elements, 20, "failed to allocate memory for stress integers\n ");
    acquire(strain_bands, elements, 20, "failed to allocate memory for strain integers\n ");
    return 1;
}

int get_arrow_memory(double** block, std::size_t records)
{
    acquire(block, records, 2, "failed to allocate memory for XYF doubles\n ");
    return 1;
}

}  // namespace

int qdMemory(double** a, std::size_t na, int** b, std::size_t nb, double** c, std::size_t nc, int** d,
             std::size_t nd, double** e, std::size_t ne)
{
    return get_memory(a, na, b, nb, c, nc, d, nd, e, ne);
}

int qdReGetMemory(double** a, std::size_t na, int** b, std::size_t nb, double** c, std::size_t nc, int** d,
                  std::size_t nd, double** e, std::size_t ne)
{
    return get_memory(a, na, b, nb, c, nc, d, nd, e, ne);
}

int qdMemory_gr(band_index** strain_bands, band_index** stress_bands, std::size_t elements)
{
    return get_band_memory(strain_bands, stress_bands, elements);
}

int qdReGetMemory_gr(band_index** strain_bands, band_index** stress_bands, std::size_t elements)
{
    return get_band_memory(strain_bands, stress_bands, elements);
}

int qdMemory2_gr(double** block, std::size_t records) { return get_arrow_memory(block, records); }

int qdReGetMemory2_gr(double** block, std::size_t records) { return get_arrow_memory(block, records); }

// The cast comes before the multiplication: 300 million nodes need 2.4 billion doubles, more than
// an int holds.
std::size_t store_doubles_needed() { return 8 * static_cast<std::size_t>(node_count); }

// Must agree with the offsets in layout_store. For 2 elements and 6 nodes it gives 30:
// connectivity at 0, materials at 8, force_nodes at 10 (7 with the terminator), force_count at 17
// and the bands at 18 to 29.
std::size_t store_ints_needed()
{
    return 5 * static_cast<std::size_t>(element_count) + 3 * static_cast<std::size_t>(node_count) + 2;
}

// Needs the blocks already allocated for the current counts, and post_flag already settled.
void layout_store()
{
    const std::size_t n = static_cast<std::size_t>(node_count);
    const std::size_t e = static_cast<std::size_t>(element_count);
    coords_after = nodal_double_block;
    coords_before = nodal_double_block + 2 * n;
    nodal_forces = nodal_double_block + 4 * n;
    nodal_displacements = nodal_double_block + 6 * n;
    connectivity = model_int_block;
    element_material = model_int_block + 4 * e;
    force_nodes = model_int_block + 5 * e;
    force_count = model_int_block + 5 * e + n + 1;
    nodal_displacement_bands = model_int_block + 5 * e + n + 2;
    prescribed_nodes = prescribed_block;
    // The last of the N + 2 pairs: with 6 nodes the block has 16 ints and the two counts sit at 14
    // and 15.
    prescribed_counts = prescribed_block + 2 * (n + 1);
    nodal_stress = nodal_result_block;
    nodal_strain = nodal_result_block + 5 * n;
    // From here both names reach the same numbers, so a write through one shows in the other. A
    // load that drops its post file clears post_flag and lays out again to get here.
    if (post_flag == 0) coords_after = coords_before;
    forget_held_mesh();  // a new layout holds no file's mesh yet
}

// Reads *force_count, so it has to follow the readers and the arrow allocation. With 3 forces the
// vectors start at double 6 of 12; with none both views share the block's start.
void layout_force_arrows()
{
    const std::size_t f = static_cast<std::size_t>(*force_count);
    force_arrow_tails = force_arrow_block;
    force_arrow_vectors = force_arrow_block + 2 * f;
}

boundary_set current_boundary_set()
{
    // All four members are int pointers, so their order here must follow the struct.
    return boundary_set{prescribed_counts, force_count, prescribed_nodes, force_nodes};
}

// The views still hold the old addresses and must not be used until a new layout. Nulling the
// blocks makes a second call harmless.
void release_store()
{
    std::free(nodal_double_block);
    std::free(model_int_block);
    std::free(material_props);
    std::free(prescribed_block);
    std::free(nodal_result_block);
    std::free(element_stress_bands);
    std::free(element_strain_bands);
    std::free(force_arrow_block);
    nodal_double_block = nullptr;
    model_int_block = nullptr;
    material_props = nullptr;
    prescribed_block = nullptr;
    nodal_result_block = nullptr;
    element_stress_bands = nullptr;
    element_strain_bands = nullptr;
    force_arrow_block = nullptr;
}

void populate_in_parts(const void* data, std::size_t bytes)
{
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    constexpr std::size_t at_least = std::size_t{4} << 20;  // below this, threads cost more than they save
    // Rounds inwards to whole pages, since madvise wants an aligned start and the partial pages at
    // the ends may hold other data. With 4096-byte pages, 8 MiB at address 10000 becomes 12288 to
    // 8396800, or 2047 pages.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) / page * page;
    // The first test guards the subtraction, which is unsigned and would wrap.
    if (end <= begin || end - begin < at_least) return;
    const std::size_t pages = (end - begin) / page;
    for_parts(pages, at_least / page, [&](std::size_t first, std::size_t last) {
        // Not every kernel knows MADV_POPULATE_WRITE; the memory then comes at the first write, as without it.
        madvise(reinterpret_cast<void*>(begin + first * page), (last - first) * page, MADV_POPULATE_WRITE);
    });
}

int all_cores()
{
    if (section_workers > 0) return section_workers;
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the processors this process may run on, which can be fewer than the machine has.
    // hardware_concurrency may answer 0, hence the floor of 1.
    const int n = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set)
                                                              : static_cast<int>(std::thread::hardware_concurrency());
    return std::max(n, 1);
}

// While this object lives, usable_cores gives every core instead of at most 8: 32 rather than 8 on
// a 32-core machine. The old setting is saved before it is overwritten.
AllCoresForParts::AllCoresForParts() : saved_(section_workers) { section_workers = all_cores(); }

AllCoresForParts::~AllCoresForParts() { section_workers = saved_; }

// The cap of 8 applies only to the automatic choice; an explicit setting of 12 gives 12.
int usable_cores() { return section_workers > 0 ? section_workers : std::min(all_cores(), 8); }
