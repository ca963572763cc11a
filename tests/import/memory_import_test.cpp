// A solver's file converted in memory fills the viewer's store exactly as
// its converted files read from disk do: every array, the boundary lists
// and their terminators, byte for byte; and a file held as its sections'
// values gives zeros as +0, as the text "0" does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "import/memory_import.h"
#include "model/file_check.h"
#include "model/load_steps.h"
#include "model/model_store.h"
#include "model/qd_reader.h"
#include "model/qd_sections.h"
#include "tools/qdgen.h"

namespace {

namespace fs = std::filesystem;

typed_import import_quietly(std::string* name, std::string* problem)
{
    std::string summary;
    return import_in_memory(name, "test", &summary, problem);
}

template <class T>
void append(std::vector<char>* out, const T* data, std::size_t count)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    out->insert(out->end(), bytes, bytes + sizeof(T) * count);
}

// What a start-up load of NAME (answering MODE) leaves in the store.
struct loaded {
    std::vector<char> store;
    std::vector<int> source_ids;  // the CalculiX node of every node (JOB.ids), empty without one
    int counts[5] = {};
    int input = 0, post = 0;
};

// The store as it is now.
loaded snapshot()
{
    loaded r;
    const std::size_t n = static_cast<std::size_t>(node_count), e = static_cast<std::size_t>(element_count);
    append(&r.store, nodal_double_block, store_doubles_needed());
    append(&r.store, model_int_block, store_ints_needed());
    append(&r.store, material_props, 3 * static_cast<std::size_t>(material_count));
    append(&r.store, prescribed_block, 2 * (n + 2));
    append(&r.store, nodal_result_block, 10 * n);
    append(&r.store, force_nodes, static_cast<std::size_t>(*force_count) + 1);
    (void)e;
    const int c[5] = {element_count, node_count, material_count, mode_count, plane_theory};
    std::copy(c, c + 5, r.counts);
    r.input = input_flag, r.post = post_flag;
    r.source_ids = source_node_ids;
    return r;
}

void start_load(const std::string& name, const std::string& mode)
{
    console_echo = 0;
    console_answers = {name, mode};
    import_typed_name = import_quietly;
    load_model_files(false);
}

void end_load()
{
    release_store();
    release_memory_files();
    import_typed_name = nullptr;
    console_answers.clear();
    console_echo = 1;
}

loaded load(const std::string& name, const std::string& mode)
{
    start_load(name, mode);
    loaded r = snapshot();
    end_load();
    return r;
}

struct job {
    const char* what;
    std::string make;      // shell command that makes the solver's files in the folder
    std::string convert;   // and the one that converts them onto disk
    std::string direct, converted, mode;
};

class MemoryImport : public testing::Test {
protected:
    void SetUp() override
    {
        // A folder of each test's own: ctest runs them side by side.
        dir_ = testing::TempDir() + "memory-import-" + testing::UnitTest::GetInstance()->current_test_info()->name() +
               "-" + std::to_string(::getpid());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override
    {
        fs::current_path(saved_);
        fs::remove_all(dir_);
    }
    std::string dir_;
    fs::path saved_;
};

TEST_F(MemoryImport, FillsTheStoreAsTheConvertedFilesDo)
{
    PlateSpec spec;
    spec.nx = 6, spec.ny = 3, spec.materials = 2;
    ASSERT_TRUE(write_plate_ccx_job(spec, "quads"));
    ASSERT_TRUE(write_plate_ccx_job(spec, "eights", nullptr, 8));
    const std::string qdconvert = QDCONVERT_BINARY;
    const std::string fenics = "/usr/bin/python3 " + std::string(TELDRA_SOURCE_DIR) + "/tests/import/fenics_models.py ";
    ASSERT_EQ(std::system((fenics + "q2quad series >/dev/null 2>&1").c_str()), 0);
    const job jobs[] = {
        {"CalculiX CPS4 with supports and loads", "", qdconvert + " quads.inp -o disk-quads", "quads.inp", "disk-quads", "0"},
        {"CalculiX CPS8", "", qdconvert + " eights.inp -o disk-eights", "eights.inp", "disk-eights", "0"},
        {"FEniCSx series, step 2", "", qdconvert + " --all-steps series.pvd -o disk-series", "series.pvd", "disk-series", "2"},
    };
    for (const job& j : jobs) {
        SCOPED_TRACE(j.what);
        ASSERT_EQ(std::system((j.convert + " >/dev/null").c_str()), 0);
        const loaded direct = load(j.direct, j.mode);
        const loaded disk = load(j.converted, j.mode);
        EXPECT_EQ(std::memcmp(direct.counts, disk.counts, sizeof direct.counts), 0);
        EXPECT_EQ(direct.input, 1);
        EXPECT_EQ(direct.post, 1);
        ASSERT_EQ(direct.store.size(), disk.store.size());
        EXPECT_TRUE(direct.store == disk.store) << "the store differs";
        EXPECT_TRUE(direct.source_ids == disk.source_ids) << "the CalculiX node ids differ";
        EXPECT_EQ(direct.source_ids.empty(), j.direct.ends_with(".pvd"));
    }
}

// The other steps of a series opened directly load from memory as a load of that step alone.
TEST_F(MemoryImport, StepsOfTheSeriesShownLoadAsTheirOwnLoad)
{
    const std::string fenics = "/usr/bin/python3 " + std::string(TELDRA_SOURCE_DIR) + "/tests/import/fenics_models.py ";
    ASSERT_EQ(std::system((fenics + "p1tri series >/dev/null 2>&1").c_str()), 0);
    const loaded second = load("series.pvd", "2");
    const loaded first = load("series.pvd", "1");
    ASSERT_FALSE(first.store == second.store);

    start_load("series.pvd", "1");
    EXPECT_EQ(held_series_name(), "series");
    typed_model typed;
    EXPECT_FALSE(open_held_step(3, &typed));
    ASSERT_TRUE(open_held_step(2, &typed));
    load_typed_files(true, typed);
    EXPECT_TRUE(snapshot().store == second.store) << "step 2 differs from its own load";
    ASSERT_TRUE(open_held_step(1, &typed));
    load_typed_files(true, typed);
    EXPECT_TRUE(snapshot().store == first.store) << "back at step 1, the store differs";
    end_load();
    EXPECT_EQ(held_series_name(), "");

    // A model of one step keeps nothing in memory.
    PlateSpec spec;
    ASSERT_TRUE(write_plate_ccx_job(spec, "single"));
    start_load("single.inp", "0");
    EXPECT_EQ(held_series_name(), "");
    EXPECT_FALSE(open_held_step(1, &typed));
    end_load();
}

// Only a name whose extension and first bytes both say a format converts;
// a name with such an extension and other bytes is said as what it is.
TEST_F(MemoryImport, NameConvertsWhenExtensionAndBytesAgree)
{
    PlateSpec spec;
    ASSERT_TRUE(write_plate_ccx_job(spec, "job"));
    ASSERT_TRUE(write_plate_model(spec, "plate.inp"));  // a viewer's input file named as a deck
    fs::copy_file("job.inp", "deck-without-extension");
    fs::copy_file("job.frd", "results.vtu");
    std::ofstream("empty.vtk").flush();
    struct named {
        const char* name;
        typed_import outcome;
        std::string problem;  // what is said (own_files: only should the viewer find nothing either)
    };
    const named cases[] = {
        {"job.inp", typed_import::imported, ""},
        {"JOB.INP", typed_import::own_files, ""},  // no such file: the viewer's own refusal
        {"deck-without-extension", typed_import::own_files, ""},
        {"plate.inp", typed_import::own_files,
         "plate.inp: expected a CalculiX deck and results (as its extension says) or a file of the viewer, found first "
         "bytes that none of the formats read begins with"},
        {"results.vtu", typed_import::own_files,
         "results.vtu: expected a VTK XML unstructured grid (as its extension says) or a file of the viewer, found the "
         "first bytes of a CalculiX results (beside their deck)"},
        {"empty.vtk", typed_import::own_files,
         "empty.vtk: expected a legacy VTK unstructured grid (as its extension says) or a file of the viewer, found an "
         "empty file"},
    };
    for (const named& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = c.name, summary, problem;
        EXPECT_EQ(import_in_memory(&name, "test", &summary, &problem), c.outcome);
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(name, c.outcome == typed_import::imported ? "job" : c.name);
        if (c.outcome == typed_import::imported) {
            EXPECT_NE(summary.find("test: step 1 (*STATIC), time 1: converted in memory, no file written\n"),
                      std::string::npos)
                << summary;
            EXPECT_FALSE(fs::exists("job"));
            EXPECT_FALSE(fs::exists("job.oqd"));
        }
    }
    release_memory_files();
}

// A zero-filled store of these counts, laid out as a load lays it out.
void make_store(int elements, int nodes, int materials)
{
    element_count = elements, node_count = nodes, material_count = materials, mode_count = 0, dof_count = 2 * nodes;
    const std::size_t n = static_cast<std::size_t>(nodes);
    ASSERT_EQ(qdMemory(&nodal_double_block, store_doubles_needed(), &model_int_block, store_ints_needed(),
                       &material_props, static_cast<std::size_t>(materials), &prescribed_block, n + 2,
                       &nodal_result_block, 2 * n),
              1);
    layout_store();
}

TEST(HeldSections, ZerosComeInAsPlusZero)
{
    // One element, four nodes, one material; -0 wherever a value goes.
    make_store(1, 4, 1);
    QdSections s;
    s.props = {-0.0, 0.3, -0.0};
    s.connectivity = {0, 1, 2, 3};
    s.element_material = {0};
    s.coords = {-0.0, -0.0, 1, -0.0, 1, 1, -0.0, 1};
    auto every = [](int width) { return QdSections::List{{}, 4, width, std::vector<double>(4 * width, -0.0)}; };
    s.lists = {every(1), every(1), {{2}, 0, 2, {-0.0, -5}}, every(3), every(2), every(3), every(2)};
    // Non-zero bytes first, so that a value not written shows too.
    std::memset(nodal_double_block, 0xff, sizeof(double) * store_doubles_needed());
    std::memset(nodal_result_block, 0xff, sizeof(double) * 10 * 4);
    read_nodal_stress_flag = 1;
    console_echo = 0;
    EXPECT_EQ(read_held_common(s, "held", current_boundary_set(), connectivity, coords_after, element_material,
                               nodal_forces, material_props, nodal_stress, nodal_displacements),
              1);
    EXPECT_EQ(read_held_results(s, "held", nodal_strain, nodal_stress), 1);
    console_echo = 1;
    for (int k = 0; k < 8; k += 2) {
        EXPECT_EQ(coords_after[k], k == 2 || k == 4 ? 1.0 : 0.0);
        EXPECT_FALSE(std::signbit(coords_after[k])) << k;
        EXPECT_FALSE(std::signbit(nodal_displacements[k])) << k;
    }
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(nodal_stress[k], 0.0);
        EXPECT_FALSE(std::signbit(nodal_stress[k])) << k;
        EXPECT_FALSE(std::signbit(nodal_strain[k])) << k;
    }
    EXPECT_FALSE(std::signbit(material_props[0]));
    EXPECT_EQ(nodal_forces[5], -5.0);
    EXPECT_FALSE(std::signbit(nodal_forces[4]));
    EXPECT_EQ(*force_count, 1);
    EXPECT_EQ(force_nodes[0], 2);
    EXPECT_EQ(force_nodes[1], -1);
    EXPECT_EQ(prescribed_counts[0], 4);
    EXPECT_EQ(prescribed_nodes[2 * 4], -1);
    // A list naming a node the counts do not have is refused, as its text would be.
    s.lists[2].nodes = {4};
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_held_common(s, "held", current_boundary_set(), connectivity, coords_after, element_material,
                               nodal_forces, material_props, nodal_stress, nodal_displacements),
              0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "held: expected node numbers of 0 to 3, found 4\n");
    release_store();
}

// The input file and the post file of one model share their mesh arrays,
// which the second file leaves where the first put them; a store laid out
// anew (a reload, a post file refused after its mesh was read) holds no
// file's mesh, and the next file copies it whatever it shares.
TEST(HeldSections, MeshSharedByTheFilesOfOneLoadComesInOncePerLayout)
{
    make_store(2, 6, 2);
    auto empty = [](int width) { return QdSections::List{{}, 0, width, {}}; };
    QdSections post;
    post.props = {1, 0.3, 0, 2, 0.3, 0};
    post.connectivity = {0, 1, 4, 3, 1, 2, 5, 4};
    post.element_material = {1, 0};
    post.coords = {0, 0, 1, 0, 2, 0, 0, 1, 1, 1, 2, 1};
    post.lists = {empty(1), empty(1), empty(2), empty(3)};
    QdSections input = post;  // the same arrays, not copies
    ASSERT_TRUE(input.connectivity.same(post.connectivity));
    read_nodal_stress_flag = 1;
    console_echo = 0;
    auto read = [&](const QdSections& s) {
        return read_held_common(s, "held", current_boundary_set(), connectivity, coords_before, element_material,
                                nodal_forces, material_props, nodal_stress, nodal_displacements);
    };
    const std::vector<int> mesh = {0, 1, 4, 3, 1, 2, 5, 4, 1, 0};
    auto store_mesh = [] {
        std::vector<int> m(connectivity, connectivity + 8);
        m.insert(m.end(), element_material, element_material + 2);
        return m;
    };
    ASSERT_EQ(read(post), 1);
    EXPECT_EQ(store_mesh(), mesh);
    ASSERT_EQ(read(input), 1);
    EXPECT_EQ(store_mesh(), mesh);
    std::fill(connectivity, connectivity + 8, 0);
    std::fill(element_material, element_material + 2, 0);
    layout_store();
    ASSERT_EQ(read(input), 1);
    EXPECT_EQ(store_mesh(), mesh) << "a new layout must take the mesh again";
    console_echo = 1;
    release_store();
}

}  // namespace
