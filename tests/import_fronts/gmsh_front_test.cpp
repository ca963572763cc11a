// The Gmsh front end on files that Gmsh's Python API and GetDP wrote
// (make_gmsh_models.py, make_getdp_model.py), compared with the same files
// read back without Gmsh (msh_reference.py), and on broken files.
#include <gtest/gtest.h>


#include "gmsh/gmsh_reader.h"
#include "tests/import_fronts/front_checks.h"
#include "tests/import_fronts/reference_file.h"
#include "tests/support/support.h"

namespace {

const std::string models = TEST_MODELS_DIR;

struct GmshCase {
    const char* name;
    const char* format;
    std::size_t steps;
};

void PrintTo(const GmshCase& c, std::ostream* out) { *out << c.name; }

class GmshModels : public ::testing::TestWithParam<GmshCase> {};

TEST_P(GmshModels, EveryNodeCellAndValueIsWhatGmshWrote) {
    const GmshCase& c = GetParam();
    const std::string path = models + "/" + c.name + ".msh";
    ImportMesh mesh;
    std::string error;
    bool ok = false;
    const std::string printed = console_output([&] { ok = read_gmsh(path, {}, &mesh, &error); });
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(printed, "") << "Gmsh printed on the terminal";
    EXPECT_EQ(mesh.source, path);
    EXPECT_EQ(mesh.format, c.format);
    EXPECT_EQ(mesh.steps.size(), c.steps);
    expect_matches(mesh, read_reference(models + "/" + c.name + ".ref"));
    expect_midsides_in_the_middle(mesh);
}

INSTANTIATE_TEST_SUITE_P(
    GmshFront, GmshModels,
    ::testing::Values(GmshCase{"msh41_ascii_p1", "Gmsh 4.1 ASCII", 3}, GmshCase{"msh41_binary_p2", "Gmsh 4.1 binary", 3},
                      GmshCase{"msh22_ascii_p2_serendipity", "Gmsh 2.2 ASCII", 1},
                      GmshCase{"msh22_binary_p1", "Gmsh 2.2 binary", 3},
                      GmshCase{"msh41_binary_mesh_again", "Gmsh 4.1 binary", 1},
                      GmshCase{"getdp_plate", "Gmsh 2.2 ASCII", 1}),
    [](const ::testing::TestParamInfo<GmshCase>& info) { return std::string(info.param.name); });

TEST(GmshFront, KindsOfCellsAsBlocksWithGmshNames) {
    ImportMesh mesh;
    std::string error;
    ASSERT_TRUE(read_gmsh(models + "/msh41_binary_p2.msh", {}, &mesh, &error)) << error;
    std::vector<std::string> blocks;
    for (const CellBlock& block : mesh.blocks)
        blocks.push_back(std::string(cell_kind_name(block.kind)) + " | " + block.source_type + " | " +
                         std::to_string(block.connectivity.size() / block.nodes_per_cell));
    EXPECT_EQ(blocks, (std::vector<std::string>{"line | Gmsh type 8 (Line 3) | 35",
                                                "6-node triangle | Gmsh type 9 (Triangle 6) | 55",
                                                "9-node quad | Gmsh type 10 (Quadrilateral 9) | 32",
                                                "point | Gmsh type 15 (Point) | 1"}));
    EXPECT_EQ(mesh.notes, std::vector<std::string>{"view strain: values per element node averaged at each node"});

    // A solid comes in as solid blocks, for the import layer to refuse.
    ASSERT_TRUE(read_gmsh(models + "/solid.msh", {}, &mesh, &error)) << error;
    bool solid = false;
    for (const CellBlock& block : mesh.blocks) solid = solid || block.kind == CellKind::solid;
    EXPECT_TRUE(solid);
}

TEST(GmshFront, BrokenFilesGiveOneMessageAndTheNextReadIsClean) {
    testsupport::ScratchDir scratch;
    const std::string ascii = file_bytes(models + "/msh41_ascii_p1.msh");
    const std::string binary = file_bytes(models + "/msh22_binary_p1.msh");
    const std::size_t data = ascii.find("$NodeData");
    // The first view's header: one string tag (its name), one real (the time), then its step, components and count.
    const std::string header = "0.25\n3\n0\n3\n76\n";
    auto with_step = [&](const std::string& step) {
        std::string bytes = ascii;
        bytes.replace(ascii.find(header, data), header.size(), "0.25\n3\n" + step + "\n3\n76\n");
        return bytes;
    };
    // The view without its first entry (node 10).
    std::string one_short = ascii;
    const std::size_t entries = ascii.find(header, data) + header.size();
    one_short.replace(entries - 3, ascii.find('\n', entries) + 1 - (entries - 3), "75\n");
    std::vector<BrokenFile> cases = {
        {"empty.msh", "", "empty.msh: expected a Gmsh mesh file ($MeshFormat), found an empty file"},
        {"script.msh", "Point(1) = {0, 0, 0};\n",
         "script.msh: expected a Gmsh mesh file starting with $MeshFormat, found other bytes"},
        {"header.msh", ascii.substr(0, ascii.find("$Entities")), "header.msh: expected nodes ($Nodes), found none"},
        {"views.msh", ascii.substr(0, ascii.find("$Entities")) + ascii.substr(data),
         "views.msh: Gmsh could not read it: Model is empty: please load a mesh before loading the dataset"},
        {"nodes.msh", ascii.substr(0, ascii.find("$Nodes") + 200),
         "nodes.msh: Gmsh could not read it: Could not read nodes"},
        {"elements.msh", ascii.substr(0, ascii.find("$Elements") + 300),
         "elements.msh: Gmsh could not read it: Could not read elements"},
        {"data.msh", ascii.substr(0, data + 400), "data.msh: Gmsh could not read it: Could not read data in msh file"},
        {"binary.msh", binary.substr(0, binary.size() / 2),
         "binary.msh: Gmsh could not read it: Could not read data in msh file"},
        {"short.msh", one_short,
         "short.msh:u (step 1): expected a value at every node of the surface cells, found none at node 10"},
        // A view cut between its steps: the other views have three.
        {"steps.msh", binary.substr(0, binary.rfind("$ElementNodeData", binary.rfind("$NodeData"))),
         "steps.msh:strain: expected 3 time steps (as the other views) or 1, found 2"},
        // Gmsh's own reader crashes on a step number of -1: in a child process, which alone ends.
        {"crash.msh", with_step("-1"),
#if defined(__SANITIZE_ADDRESS__)
         // AddressSanitizer takes the crash and ends the reader itself.
         "crash.msh: Gmsh failed on this file (its reader ended with exit status 1 before giving its contents)"},
#else
         "crash.msh: Gmsh failed on this file (its reader ended with signal 11, Segmentation fault): the file is damaged"},
#endif
        {"cubic.msh", file_bytes(models + "/cubic.msh"),
         "cubic.msh: 55 cells of Gmsh type 21 (Triangle 10), expected triangles or quads of order 1 or 2 (Gmsh "
         "types 2, 3, 9, 10, 16)"},
    };
#if !defined(__SANITIZE_ADDRESS__)
    // Gmsh makes room for 2^31 steps, tens of gigabytes, which the cap on its memory refuses at once.
    cases.push_back({"huge.msh", with_step("2147483647"),
                     "huge.msh: Gmsh ran out of memory reading it (the file is damaged or larger than this machine "
                     "holds)"});
#endif
    expect_refused(read_gmsh, cases, [&] {
        // What the broken file left in Gmsh is gone: a good file reads whole.
        ImportMesh mesh;
        std::string error;
        ASSERT_TRUE(read_gmsh(models + "/msh41_ascii_p1.msh", {}, &mesh, &error)) << error;
        EXPECT_EQ(mesh.steps.size(), 3u);
        EXPECT_EQ(mesh.steps.back().arrays.size(), 4u);
    });
    ImportMesh mesh;
    std::string error;
    EXPECT_FALSE(read_gmsh("missing.msh", {}, &mesh, &error));
    EXPECT_EQ(error, "missing.msh: cannot open: No such file or directory");
}

// Gmsh picks its reader by extension; a .msh file under another name is still read as one.
TEST(GmshFront, AMeshFileUnderAnotherNameReadsTheSame) {
    testsupport::ScratchDir scratch;
    const std::string bytes = file_bytes(models + "/msh41_ascii_p1.msh");
    for (const char* name : {"model.dat", "model.inp", "model"}) {
        testsupport::write_file(name, bytes);
        ImportMesh mesh;
        std::string error;
        ASSERT_TRUE(read_gmsh(name, {}, &mesh, &error)) << name << ": " << error;
        expect_matches(mesh, read_reference(models + "/msh41_ascii_p1.ref"));
    }
    testsupport::write_file("cut.inp", bytes.substr(0, bytes.find("$Elements") + 300));
    ImportMesh mesh;
    std::string error;
    EXPECT_FALSE(read_gmsh("cut.inp", {}, &mesh, &error));
    EXPECT_EQ(error, "cut.inp: Gmsh could not read it: Could not read elements");
}

TEST(GmshFront, KnowsItsFilesByTheirFirstBytes) {
    const std::string head = file_bytes(models + "/msh22_binary_p1.msh").substr(0, 64);
    const auto bytes = reinterpret_cast<const unsigned char*>(head.data());
    EXPECT_TRUE(looks_like_gmsh(bytes, head.size()));
    EXPECT_TRUE(looks_like_gmsh(bytes, 11));
    EXPECT_FALSE(looks_like_gmsh(bytes, 10));
    EXPECT_TRUE(looks_like_gmsh(std::string_view(head)));
    const std::string other = "<?xml version=\"1.0\"?>\n<Xdmf>";
    EXPECT_FALSE(looks_like_gmsh(reinterpret_cast<const unsigned char*>(other.data()), other.size()));
    EXPECT_FALSE(looks_like_gmsh(std::string_view(other)));
}

}  // namespace
