// What the fuzz targets share: a private scratch folder, the counts line as
// start-up reads it, a store whose every sub-array is an allocation of its
// own exact size (so AddressSanitizer sees a write one past any of them,
// even where the real layout puts a neighbour there), and the checks of the
// store's promises after a load.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "model/data_file.h"
#include "model/load_steps.h"
#include "model/model_store.h"
#include "model/safe_write.h"

namespace fuzzing {

// Reports a broken promise and aborts, so libFuzzer keeps the input.
[[noreturn]] inline void broken(const char* what, long long index, long long value)
{
    std::fprintf(stderr, "broken promise: %s (index %lld, value %lld)\n", what, index, value);
    std::fflush(stderr);
    std::abort();
}

// qdview.dat as the last run wrote it: the targets keep their files in memory.
inline std::string written_view_file;

inline bool keep_in_memory(const std::string&, std::string_view bytes, std::string*)
{
    written_view_file.assign(bytes);
    return true;
}

// Makes a fresh folder (under $TMPDIR, else in /dev/shm when there is one,
// so the files of every run stay in memory) and enters it; it is removed
// when the fuzzer ends normally.
inline void enter_scratch_folder()
{
    static std::string folder;
    const char* tmpdir = std::getenv("TMPDIR");
    const char* base = tmpdir && *tmpdir ? tmpdir : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/teldra-fuzz-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr || chdir(buf.data()) != 0) {
        std::perror("scratch folder");
        std::exit(2);
    }
    folder = buf.data();
    write_file_hook = keep_in_memory;
    std::atexit([] {
        if (chdir("/") == 0) {
            std::string cmd = "rm -rf '" + folder + "'";
            if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder.c_str());
        }
    });
}

// The input as the file `name` in the scratch folder, for readers that open
// a path; false when it cannot be written.
inline bool write_input(const char* name, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(name, "wb");
    if (!file) return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// Long sections in blocks of a few bytes, read one after the other: the
// inputs are small, and the blocks' path is the one to check.
inline void read_sections_in_blocks()
{
    section_workers = 3;
    section_threads = false;
    section_block_bytes = 40;
    section_min_bytes = 1;
}

// The fuzzer's bytes as a data file: the readers' own path, with no file on disk.
inline DataFile* memory_file(const char* name, const std::uint8_t* data, std::size_t size)
{
    return DataFile::from_bytes(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

inline void write_bytes(const char* name, const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr) {
        std::perror(name);
        std::abort();
    }
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// Largest store the targets allocate; bigger counts are skipped so every run stays fast.
constexpr unsigned long long store_byte_limit = 4ull << 20;

// The typed file's counts as start-up takes them; false when start-up would
// end the program or the store would exceed the limit.
inline bool take_counts(DataFile& file)
{
    int c[5];
    std::string problem;
    if (!read_typed_counts_line(file, c, &problem)) return false;
    const unsigned long long e = static_cast<unsigned>(c[0]), n = static_cast<unsigned>(c[1]),
                             m = static_cast<unsigned>(c[2]);
    const unsigned long long bytes = 8 * 8 * n + 4 * (5 * e + 3 * n + 2) + 8 * 3 * m + 8 * (n + 2) + 8 * 10 * n +
                                     2 * 4 * 20 * e + 8 * 4 * n;
    if (bytes > store_byte_limit) return false;
    set_counts(c);
    return true;
}

// The counts of the loaded model, for the checks.
struct StoreSize {
    std::size_t E = static_cast<std::size_t>(element_count);
    std::size_t N = static_cast<std::size_t>(node_count);
    std::size_t M = static_cast<std::size_t>(material_count);
};

// One exact-size allocation per sub-array, zero-filled like the store's.
struct ExactStore : StoreSize {
    std::vector<double*> doubles;
    std::vector<int*> ints;
    std::vector<band_index*> bands;

    template <typename T>
    T* take(std::vector<T*>& list, std::size_t count)
    {
        T* p = new T[count]();
        list.push_back(p);
        return p;
    }

    ExactStore()
    {
        coords_before = take(doubles, 2 * N);
        coords_after = post_flag ? take(doubles, 2 * N) : coords_before;
        nodal_forces = take(doubles, 2 * N);
        nodal_displacements = take(doubles, 2 * N);
        connectivity = take(ints, 4 * E);
        element_material = take(ints, E);
        force_nodes = take(ints, N + 1);
        force_count = take(ints, 1);
        nodal_displacement_bands = take(ints, 2 * N);
        material_props = take(doubles, 3 * M);
        prescribed_nodes = take(ints, 2 * (N + 1));
        prescribed_counts = take(ints, 2);
        nodal_stress = take(doubles, 5 * N);
        nodal_strain = take(doubles, 5 * N);
        element_stress_bands = take(bands, 20 * E);
        element_strain_bands = take(bands, 20 * E);
    }
    // Allocation 8, once the force count is known.
    void take_force_arrows()
    {
        const std::size_t f = static_cast<std::size_t>(*force_count);
        force_arrow_tails = take(doubles, 2 * f);
        force_arrow_vectors = take(doubles, 2 * f);
    }
    ~ExactStore()
    {
        for (double* p : doubles) delete[] p;
        for (int* p : ints) delete[] p;
        for (band_index* p : bands) delete[] p;
    }
    ExactStore(const ExactStore&) = delete;
    ExactStore& operator=(const ExactStore&) = delete;
};

inline void check_finite(const char* what, const double* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) broken(what, static_cast<long long>(i), 0);
}

template <typename T>
void check_range(const char* what, const T* values, std::size_t count, long long low, long long high)
{
    for (std::size_t i = 0; i < count; ++i)
        if (values[i] < low || values[i] > high) broken(what, static_cast<long long>(i), values[i]);
}

// After the readers: every count within 0..N, every stored node, element and
// material number in range, every value a finite number.
inline void check_loaded_store(const StoreSize& s)
{
    const long long n = static_cast<long long>(s.N), m = static_cast<long long>(s.M);
    check_range("prescribed count", prescribed_counts, 2, 0, n);
    check_range("force count", force_count, 1, 0, n);
    for (int column = 0; column < 2; ++column)
        for (int k = 0; k < prescribed_counts[column]; ++k) {
            const int node = prescribed_nodes[2 * k + column];
            if (node < 0 || node >= n) broken(column ? "y-prescribed node" : "x-prescribed node", k, node);
        }
    check_range("force node", force_nodes, static_cast<std::size_t>(*force_count), 0, n - 1);
    check_range("element corner node", connectivity, 4 * s.E, 0, n - 1);
    check_range("element material", element_material, s.E, 0, m - 1);
    check_finite("undeformed coordinate", coords_before, 2 * s.N);
    check_finite("deformed coordinate", coords_after, 2 * s.N);
    check_finite("nodal force", nodal_forces, 2 * s.N);
    check_finite("nodal displacement", nodal_displacements, 2 * s.N);
    check_finite("material property", material_props, 3 * s.M);
    check_finite("nodal stress", nodal_stress, 5 * s.N);
    check_finite("nodal strain", nodal_strain, 5 * s.N);
}

// Every arrow of a non-negligible force is three reference lengths long,
// whatever the size of the force; a zero force gives a zero arrow. Only
// checked while the reference length itself is a finite number.
inline void check_arrows()
{
    const double length = 3.0 * std::fabs(reference_length);
    if (!std::isfinite(length)) return;
    for (int i = 0; i < *force_count; ++i) {
        const double vx = force_arrow_vectors[2 * i], vy = force_arrow_vectors[2 * i + 1];
        if (!std::isfinite(vx) || !std::isfinite(vy)) broken("force arrow is a finite vector", i, 0);
        const double drawn = std::hypot(vx, vy);
        const int node = force_nodes[i];
        const double force = std::hypot(nodal_forces[2 * node], nodal_forces[2 * node + 1]);
        if (drawn > length * (1 + 1e-9)) broken("force arrow no longer than three reference lengths", i, 0);
        // The 1e-20 under the root shortens the arrows of tiny forces a little, by design.
        const double expected = force >= 1e-3 ? length : length * force / std::sqrt(force * force + 1e-20);
        if (force > 1e-6 && std::fabs(drawn - expected) > 1e-9 * length)
            broken("force arrow of a non-negligible force is three reference lengths long", i, 0);
    }
}

// After qdparameter: every view parameter and axis value is a number, so
// the view can always be set up, whatever the size of the coordinates.
inline void check_view_parameters()
{
    const double values[] = {axis_x_min, axis_x_max, axis_y_min, axis_y_max, axis_z_min, axis_z_max, tick_x_start,
                             tick_y_start, tick_x_range, tick_y_range, reference_length, ortho_right, ortho_left,
                             ortho_top, ortho_bottom, ortho_near, ortho_right0, ortho_left0, ortho_top0,
                             ortho_bottom0, pos_x, pos_y, pos_z, pos_x0, pos_y0, pos_z0, step_x, step_y, step_z,
                             amplify_size, frame_left, frame_right, frame_bottom, frame_top, frame_size};
    check_finite("view parameter", values, sizeof values / sizeof values[0]);
}

// After qdset: every band boundary (the panel's labels) is a number.
inline void check_bounds()
{
    check_finite("Ux band boundary", ux_bound, band_count + 1);
    check_finite("Uy band boundary", uy_bound, band_count + 1);
    check_finite("stress band boundary", &stress_bound[0][0], 5 * (band_count + 1));
    check_finite("strain band boundary", &strain_bound[0][0], 5 * (band_count + 1));
}

// After qdset: every band of every node and element corner is one of the eight.
inline void check_bands(const StoreSize& s)
{
    check_range("displacement band", nodal_displacement_bands, 2 * s.N, 0, band_count - 1);
    check_range("element stress band", element_stress_bands, 20 * s.E, 0, band_count - 1);
    check_range("element strain band", element_strain_bands, 20 * s.E, 0, band_count - 1);
    check_bounds();
    check_arrows();
}

// The rest of a load, as start-up runs it: the undeformed shape without an
// input file, the force arrows, the extremes (which write qdview.dat in the
// scratch folder) and the bands.
inline void finish_load(ExactStore& s)
{
    if (input_flag == 0)
        for (std::size_t i = 0; i < 2 * s.N; ++i) coords_before[i] = coords_after[i] - nodal_displacements[i];
    s.take_force_arrows();
    qdparameter(coords_after, nodal_strain, nodal_stress, nodal_displacements);
    check_view_parameters();
    qdset(current_boundary_set(), connectivity, coords_after, nodal_forces, force_arrow_vectors, nodal_strain,
          element_strain_bands, nodal_stress, element_stress_bands, nodal_displacements, nodal_displacement_bands);
    check_bands(s);
}

}  // namespace fuzzing
