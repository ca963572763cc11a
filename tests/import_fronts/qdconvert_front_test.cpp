// qdconvert on the Gmsh and XDMF models: each known by its extension and
// first bytes, its front end's notes in the summary, the steps of a series,
// every written value compared with the file's reference (check_conversion.py
// on the .ref), and the refusals with exit status 1 and nothing written.
// (Built where the program is.)
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "tests/import_fronts/front_checks.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
const std::string models = TEST_MODELS_DIR;

// Runs the command through the shell in the current folder, puts both of its output streams in
// *out and returns its exit status.
int run(const std::string& command, std::string* out) {
    // The order matters: standard output goes to the log first, then standard error joins it.
    // Reversed, errors would still go to the terminal.
    const int status = std::system((command + " >run.log 2>&1").c_str());
    *out = file_bytes("run.log");
    // Removed once read, so the working folder keeps only what the command itself wrote.
    fs::remove("run.log");
    // An abnormal end gives 128, which matches neither the 0 nor the 1 that the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

int qdconvert(const std::string& arguments, std::string* out) {
    return run(std::string(QDCONVERT_BINARY) + " " + arguments, out);
}

struct Conversion {
    const char* file;
    std::vector<std::string> lines;  // lines the summary holds, among others
};

// Converts each model to the same output name and looks for the expected lines within the summary,
// so other lines may come and go without failing the test.
TEST(QdconvertFronts, GmshAndXdmfFilesConvertWithTheirFrontEndsNotes) {
    testsupport::ScratchDir scratch;
    const std::vector<Conversion> conversions = {
        {"msh41_binary_p2.msh",
         {"qdconvert: 32 9-node quad cells: each cut into 4 quads through its midside nodes and its centre node\n",
          "qdconvert: view strain: values per element node averaged at each node\n",
          "qdconvert: step 3 of 3, time 1: wrote out and out.oqd\n"}},
        {"msh22_ascii_p2_serendipity.msh",
         {"qdconvert: view edge_flux left out: its values are on lines or points only\n",
          "qdconvert: step 1 of 1, time 0.25: wrote out and out.oqd\n"}},
        {"getdp_plate.msh",
         {"qdconvert: stress: point array 'sigma' (9 components: 3 x 3 full, row by row; zz, xz, yz left out)\n"}},
        {"dolfinx_quad_p1.xdmf",
         {"qdconvert: grid \"left\" left out: cells of its own (tags of facets or cells)\n",
          "qdconvert: step 3 of 3, time 1: wrote out and out.oqd\n"}},
        {"dolfinx_tri_p2.xdmf",
         {"qdconvert: 112 6-node triangle cells: each cut into 3 quads through its midside nodes and a node added "
          "inside, valued by the cell's shape functions\n"}},
    };
    for (const Conversion& c : conversions) {
        std::string out;
        ASSERT_EQ(qdconvert(models + "/" + c.file + " -o out", &out), 0) << out;
        for (const std::string& line : c.lines) EXPECT_NE(out.find(line), std::string::npos) << line << out;
        EXPECT_TRUE(fs::exists("out") && fs::exists("out.oqd")) << c.file;
        // Both outputs go before the next model, or its existence check could pass on files left
        // by this one.
        fs::remove("out");
        fs::remove("out.oqd");
    }
    // Every step of a series, and a Gmsh file under another name: known by its first bytes.
    fs::copy_file(models + "/msh41_ascii_p1.msh", "series.dat");
    std::string out;
    // Without -o the output names come from the input's stem: series.dat gives series.mod-1.oqd to
    // series.mod-3.oqd.
    ASSERT_EQ(qdconvert("series.dat --all-steps", &out), 0) << out;
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(fs::exists("series.mod-" + std::to_string(k) + ".oqd")) << out;
}

// Compares NAME and POST with step STEP (0: the last) of MODEL's reference.
void check(const std::string& model, const std::string& name, const std::string& post, int step) {
    std::string out;
    // Step 0 adds no argument. For example, model msh22_binary_p1 with name first, post first.oqd
    // and step 1 passes the path of msh22_binary_p1.ref, then "first first.oqd 1".
    const std::string command = "/usr/bin/python3 " + std::string(CHECK_CONVERSION_SCRIPT) + " " + models + "/" +
                                model + ".ref " + name + " " + post + (step ? " " + std::to_string(step) : "");
    EXPECT_EQ(run(command, &out), 0) << command << "\n" << out;
    // A zero status is not enough: the output must also begin with these nine characters. Shorter
    // output gives a shorter substring and fails the comparison.
    EXPECT_EQ(out.substr(0, 9), "checked: ") << command << "\n" << out;
}

// First converts each model with default options and compares the last step, then goes through the
// steps of two series, once with --step and once with --all-steps.
TEST(QdconvertFronts, EveryWrittenValueIsTheSolversOwn) {
    testsupport::ScratchDir scratch;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"msh41_ascii_p1", ".msh"},  {"msh41_binary_p2", ".msh"},         {"msh22_ascii_p2_serendipity", ".msh"},
        {"msh22_binary_p1", ".msh"}, {"msh41_binary_mesh_again", ".msh"}, {"getdp_plate", ".msh"},
        {"dolfinx_tri_p1", ".xdmf"}, {"dolfinx_tri_p2", ".xdmf"},         {"dolfinx_quad_p1", ".xdmf"},
        {"dolfinx_quad_p2", ".xdmf"}, {"dolfinx_tri_p1_mpi2", ".xdmf"}};
    for (const auto& [model, extension] : files) {
        std::string out;
        ASSERT_EQ(qdconvert(models + "/" + model + extension + " -o " + model, &out), 0) << out;
        check(model, model, model + ".oqd", 0);
    }
    // The other steps of a Gmsh and of an XDMF series, one by one and all at once.
    for (const std::string model : {"msh22_binary_p1", "dolfinx_quad_p2"}) {
        // The first letter picks the extension: msh22_binary_p1 gets .msh, dolfinx_quad_p2 gets
        // .xdmf. A model added to this list has to fit that rule.
        const std::string file = models + "/" + model + (model[0] == 'm' ? ".msh" : ".xdmf");
        std::string out;
        ASSERT_EQ(qdconvert(file + " --step 1 -o first", &out), 0) << out;
        check(model, "first", "first.oqd", 1);
        ASSERT_EQ(qdconvert(file + " --all-steps -o all", &out), 0) << out;
        // The three steps share the one file "all", while each has its own values file,
        // all.mod-1.oqd to all.mod-3.oqd.
        for (int k = 1; k <= 3; ++k) check(model, "all", "all.mod-" + std::to_string(k) + ".oqd", k);
    }
}

TEST(QdconvertFronts, RefusalsEndWithStatusOneAndWriteNothing) {
    testsupport::ScratchDir scratch;
    // Only the first 3000 bytes are kept, so the HDF5 file exists but is cut short. The refusal
    // expected below is for that, not for a missing file.
    testsupport::write_file("cut.h5", file_bytes(models + "/dolfinx_tri_p1.h5").substr(0, 3000));
    std::string xml = file_bytes(models + "/dolfinx_tri_p1.xdmf");
    // Points every reference in the XML at the cut file. 17 is the length of "dolfinx_tri_p1.h5",
    // and the loop ends because "cut.h5" does not contain the name searched for.
    for (std::size_t at; (at = xml.find("dolfinx_tri_p1.h5")) != std::string::npos;) xml.replace(at, 17, "cut.h5");
    testsupport::write_file("cut.xdmf", xml);
    const std::vector<std::pair<std::string, std::string>> refusals = {
        {models + "/solid.msh",
         "qdconvert: " + models + "/solid.msh: expected triangles and quadrilaterals, found 1125 Gmsh type 4 "
         "(Tetrahedron 4) cells of a 3-D kind (the viewer shows plane models only)\n"},
        {models + "/dolfinx_cube.xdmf",
         "qdconvert: " + models + "/dolfinx_cube.xdmf: expected triangles and quadrilaterals, found 48 XDMF "
         "Tetrahedron cells of a 3-D kind (the viewer shows plane models only)\n"},
        {"cut.xdmf",
         "qdconvert: cut.xdmf:7: expected an HDF5 file in cut.h5, found a file HDF5 cannot open (truncated or of "
         "another kind)\n"},
    };
    // The whole output is compared here, not searched, so one extra line on either stream fails
    // the test. All cases share the output name "out", so a file left behind by one would also
    // fail those after it.
    for (const auto& [file, message] : refusals) {
        std::string out;
        EXPECT_EQ(qdconvert(file + " -o out", &out), 1) << out;
        EXPECT_EQ(out, message);
        EXPECT_FALSE(fs::exists("out") || fs::exists("out.oqd")) << file;
    }
}

}  // namespace
