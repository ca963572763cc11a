// The model store: every array of the one loaded analysis, carved out of
// eight zero-filled allocations sized from the header counts.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Counts from the header of the typed file.
extern int element_count;   // number of elements (E)
extern int node_count;      // number of nodes (N)
extern int material_count;  // number of materials (M)
extern int mode_count;      // modes of a modal analysis, 0 for linear; kept as absolute value
extern int plane_theory;    // plane theory code, echoed only
extern int dof_count;       // 2 * N

// A colour band (0..7), as the corner tables hold it: a byte, where twenty
// ints an element made these tables the largest of the store.
using band_index = unsigned char;

// The eight allocations.
extern double* nodal_double_block;  // 8N doubles: coords_after, coords_before, forces, displacements
extern int* model_int_block;        // 5E + 3N + 2 ints: connectivity .. nodal_displacement_bands
extern double* material_props;      // 3M doubles: Emod, Poisson, density per material
extern int* prescribed_block;       // N + 2 int pairs: prescribed_nodes, prescribed_counts
extern double* nodal_result_block;  // 10N doubles: nodal_stress, nodal_strain
extern band_index* element_stress_bands;  // 20 per element: band of 5 stress components at 4 corners
extern band_index* element_strain_bands;  // 20 per element: the same for strain
extern double* force_arrow_block;   // 4F doubles: force_arrow_tails, force_arrow_vectors

// Views into the allocations, set by layout_store() and layout_force_arrows().
extern double* coords_after;         // x, y per node, deformed; same array as coords_before without a post file
extern double* coords_before;        // x, y per node, undeformed
extern double* nodal_forces;         // force x, y per node
extern double* nodal_displacements;  // displacement x, y per node
extern int* connectivity;            // four node numbers per element
extern int* element_material;        // material number per element
extern int* force_nodes;             // loaded nodes in file order, then the terminator
extern int* force_count;             // one int: entries of force_nodes without the terminator
extern int* nodal_displacement_bands;  // band of Ux and Uy per node
extern int* prescribed_nodes;        // pair k: k-th x-prescribed node, k-th y-prescribed node
extern int* prescribed_counts;       // one pair: x-prescribed count, y-prescribed count
extern double* nodal_stress;         // five stress components per node
extern double* nodal_strain;         // five strain components per node
extern double* force_arrow_tails;    // x, y per force entry: where the drawn arrow starts
extern double* force_arrow_vectors;  // x, y per force entry: the scaled force vector

// The boundary conditions, handed around by value.
struct boundary_set {
    int* prescribed_counts;
    int* force_count;
    int* prescribed_nodes;
    int* force_nodes;
};

// File availability and reading switches.
extern int input_flag;              // 1 while the input file is available
extern int post_flag;               // 1 while the post file is available
extern int read_nodal_stress_flag;  // qdreader reads the nodal stress section only while set
extern int chosen_mode;             // mode typed at the mode question, 0 = linear post file

// Console switches of a batch run (qdrender); the viewer keeps their defaults.
extern int console_echo;  // 1 = prompts, resolution messages and the echo of what is read; 0 = problem lines only
extern std::vector<std::string> console_answers;  // answers to the prompts, used up in order before stdin is read
extern int data_echo;     // 0 = (teldra --quiet) the records of the files are not echoed; prompts and messages are
extern int reader_problem_count;  // problem lines the readers have printed since the program started

// Reading long sections side by side (the echo and store stay those of one reader).
extern int section_workers;             // parts per long section; 0 = one per usable core (at most 8)
extern std::size_t section_min_bytes;   // sections estimated smaller are read by one reader
extern std::size_t section_block_bytes; // bytes of a section that one worker reads at a time
extern bool section_threads;            // false: the parts are read one after the other (tests, fuzzing)

// Bumped after every completed load, so caches built from the mesh know to rebuild.
extern unsigned model_generation;

// CalculiX id of each node from JOB.ids beside the input file (0: a node ccx2qd added); empty without the file.
extern std::vector<int> source_node_ids;

// Allocators: zero-filled; on failure print the allocation's message and exit(1).
// Sizes are element counts of each allocation's own record type.
int qdMemory(double** nodal_double_block, std::size_t doubles, int** model_int_block, std::size_t ints,
             double** material_props, std::size_t materials, int** prescribed_block, std::size_t pairs,
             double** nodal_result_block, std::size_t records);
int qdMemory_gr(band_index** element_strain_bands, band_index** element_stress_bands, std::size_t elements);
int qdMemory2_gr(double** force_arrow_block, std::size_t records);
int qdReGetMemory(double** nodal_double_block, std::size_t doubles, int** model_int_block, std::size_t ints,
                  double** material_props, std::size_t materials, int** prescribed_block, std::size_t pairs,
                  double** nodal_result_block, std::size_t records);
int qdReGetMemory_gr(band_index** element_strain_bands, band_index** element_stress_bands, std::size_t elements);
int qdReGetMemory2_gr(double** force_arrow_block, std::size_t records);

// Size of each allocation in its own records, from the counts (64-bit, never overflowing for int counts).
std::size_t store_doubles_needed();    // 8N
std::size_t store_ints_needed();       // 5E + 3N + 2

// Sets the views of allocations 1 to 5 from the counts, then the no-post-file rule for coords_after.
void layout_store();
// Sets force_arrow_tails and force_arrow_vectors inside force_arrow_block.
void layout_force_arrows();
// The record of the four boundary references of the current layout.
boundary_set current_boundary_set();
// Releases every allocation once.
void release_store();
