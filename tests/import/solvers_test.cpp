// The real solver writes the files: FEniCSx (DOLFINx 0.5 through its
// VTKFile, .pvd + .pvtu + .vtu) on P1 and P2 triangles, quadrilaterals of
// degree 1 and 2, and two MPI ranks; qdconvert converts; every converted
// value is compared with what the solver wrote, read back independently
// under ParaView's Python (check_conversion.py). Also a collection of
// several parts per timestep, each part written by VTK's own writer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vtkCellType.h>
#include <vtkDoubleArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>
#include <vtkXMLUnstructuredGridWriter.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::ScratchDir;

int run(const std::string& command, std::string* out)
{
    const int status = std::system((command + " >run.log 2>&1").c_str());
    *out = read_file("run.log");
    fs::remove("run.log");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::string source(const std::string& path) { return std::string(TELDRA_SOURCE_DIR) + "/tests/import/" + path; }

// Solves MODEL into NAME.pvd (on two ranks when `ranks` is 2).
void solve(const std::string& model, const std::string& name, int ranks)
{
    std::string out;
    std::string command = "/usr/bin/python3 " + source("fenics_models.py") + " " + model + " " + name;
    if (ranks > 1)
        command = "mpirun -n " + std::to_string(ranks) + (getuid() == 0 ? " --allow-run-as-root --oversubscribe " : " ") + command;
    ASSERT_EQ(run(command, &out), 0) << command << "\n" << out;
    ASSERT_TRUE(fs::exists(name + ".pvd")) << out;
}

// Compares the post file with the solver's step (0: the last).
void check(const std::string& file, const std::string& name, const std::string& post, int step)
{
    std::string out;
    const std::string command = "pvpython " + source("check_conversion.py") + " " + file + " " + name + " " + post +
                                (step ? " " + std::to_string(step) : "");
    EXPECT_EQ(run(command, &out), 0) << command << "\n" << out;
    EXPECT_EQ(out.substr(0, 9), "checked: ") << out;
}

struct Model {
    const char* model;
    int ranks;
    const char* cells;  // the summary's line of its cells
};

void PrintTo(const Model& m, std::ostream* os) { *os << m.model << " on " << m.ranks << (m.ranks == 1 ? " rank" : " ranks"); }

class FenicsModels : public ::testing::TestWithParam<Model> {};

TEST_P(FenicsModels, EveryConvertedValueIsTheSolversOwn)
{
    ScratchDir dir;
    const Model m = GetParam();
    solve(m.model, "plate", m.ranks);
    std::string out;
    const std::string qdconvert = QDCONVERT_BINARY;
    ASSERT_EQ(run(qdconvert + " plate.pvd", &out), 0) << out;
    EXPECT_NE(out.find(m.cells), std::string::npos) << out;
    EXPECT_NE(out.find("qdconvert: step 2 of 2, time 0.5: wrote plate and plate.oqd\n"), std::string::npos) << out;
    check("plate.pvd", "plate", "plate.oqd", 0);
    // The viewer's own drawing of the converted files: the plate covers
    // part of the mesh view in the colours of its bands. (Under the
    // sanitizers the GL driver's own allocations would count as leaks.)
    ASSERT_EQ(run("env ASAN_OPTIONS=detect_leaks=0 " + std::string(QDRENDER_BINARY) + " plate -o plate.png", &out), 0)
        << out;
    const e2e::Image picture = e2e::read_png("plate.png");
    ASSERT_FALSE(picture.empty());
    const e2e::Rgb background = picture.at(2, 2);
    std::size_t plate = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < 320 && x < picture.width; ++x) plate += !(picture.at(x, y) == background);
    EXPECT_GT(plate, 4000u);
    EXPECT_GT(picture.distinct_colors(), 8u);
    ASSERT_EQ(run(qdconvert + " --step 1 -o first plate.pvd", &out), 0) << out;
    EXPECT_NE(out.find("qdconvert: step 1 of 2, time 0.25: wrote first and first.oqd\n"), std::string::npos) << out;
    check("plate.pvd", "first", "first.oqd", 1);
    ASSERT_EQ(run(qdconvert + " --all-steps -o all plate.pvd", &out), 0) << out;
    check("plate.pvd", "all", "all.mod-1.oqd", 1);
    check("plate.pvd", "all", "all.mod-2.oqd", 2);
    // One piece of a step, as a .pvtu given alone.
    ASSERT_EQ(run(qdconvert + " -o piece plate000001.pvtu", &out), 0) << out;
    check("plate000001.pvtu", "piece", "piece.oqd", 0);
}

INSTANTIATE_TEST_SUITE_P(
    Solvers, FenicsModels,
    ::testing::Values(
        Model{"p1tri", 1, "qdconvert: 48 triangle cells: each a quad with its last node repeated\n"},
        Model{"p2tri", 1, "qdconvert: 48 6-node triangle cells: each cut into 3 quads"},
        Model{"quad", 1, "qdconvert: 24 quad cells: each a quad\n"},
        Model{"q2quad", 1, "qdconvert: 24 9-node quad cells: each cut into 4 quads through its midside nodes and its centre node\n"},
        Model{"p1tri", 2, "qdconvert: 48 triangle cells: each a quad with its last node repeated\n"}),
    [](const ::testing::TestParamInfo<Model>& info) {
        return std::string(info.param.model) + (info.param.ranks > 1 ? "_two_ranks" : "");
    });

// A 3-D mesh that the solver wrote is refused, naming its cells.
TEST(FenicsModels, ThreeDimensionalMeshIsRefused)
{
    ScratchDir dir;
    solve("cube", "cube", 1);
    std::string out;
    EXPECT_EQ(run(std::string(QDCONVERT_BINARY) + " cube.pvd", &out), 1);
    EXPECT_EQ(out, "qdconvert: cube.pvd: expected triangles and quadrilaterals, found 48 VTK type 71 (vtkLagrangeTetra) "
                   "cells of a 3-D kind (the viewer shows plane models only)\n");
    EXPECT_FALSE(fs::exists("cube"));
}

// The part of a plate of quads 0.5 wide between x0 and x0 + 0.5 nx, two
// quads high, at step s: u and a three-component stress at its points.
vtkSmartPointer<vtkUnstructuredGrid> plate_part(double x0, int nx, int s)
{
    auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetDataTypeToDouble();
    auto u = vtkSmartPointer<vtkDoubleArray>::New();
    u->SetName("u");
    u->SetNumberOfComponents(2);
    auto stress = vtkSmartPointer<vtkDoubleArray>::New();
    stress->SetName("stress");
    stress->SetNumberOfComponents(3);
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double x = x0 + 0.5 * i, y = 0.5 * j;
            points->InsertNextPoint(x, y, 0.0);
            u->InsertNextTuple2(1e-3 * x * x * (s + 1) + 1e-4 * y, -2e-3 * x * y * (s + 1));
            stress->InsertNextTuple3(100 * x + y + s, -3 * y, 7.5 * x * y);
        }
    grid->SetPoints(points);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < nx; ++i) {
            const vtkIdType a = j * (nx + 1) + i, quad[4] = {a, a + 1, a + nx + 2, a + nx + 1};
            grid->InsertNextCell(VTK_QUAD, 4, quad);
        }
    grid->GetPointData()->AddArray(u);
    grid->GetPointData()->AddArray(stress);
    return grid;
}

// Parts of one timestep (the DataSets of a .pvd with a part attribute, as
// ParaView's collection writer wrote a multiblock data set) are merged as
// the pieces of a .pvtu: the points of their shared border kept once.
TEST(VtkCollections, PartsOfATimestepAreMergedAsPieces)
{
    ScratchDir dir;
    std::string pvd = "<?xml version=\"1.0\"?>\n<VTKFile type=\"Collection\" version=\"0.1\">\n<Collection>\n";
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 2; ++k) {
            const std::string file = "plate_" + std::to_string(s) + "_" + std::to_string(k) + ".vtu";
            auto writer = vtkSmartPointer<vtkXMLUnstructuredGridWriter>::New();
            writer->SetInputData(k == 0 ? plate_part(0.0, 2, s) : plate_part(1.0, 3, s));
            writer->SetFileName(file.c_str());
            ASSERT_EQ(writer->Write(), 1);
            pvd += "<DataSet timestep=\"" + std::string(s == 0 ? "0.5" : "1") + "\" group=\"\" part=\"" +
                   std::to_string(k) + "\" file=\"" + file + "\"/>\n";
        }
    testsupport::write_file("plate.pvd", pvd + "</Collection>\n</VTKFile>\n");
    std::string out;
    ASSERT_EQ(run(std::string(QDCONVERT_BINARY) + " --all-steps plate.pvd", &out), 0) << out;
    EXPECT_NE(out.find("qdconvert: plate.pvd (VTK collection): 18 points (nodes 0 to 17), 10 surface cells as 10 viewer "
                       "elements\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("qdconvert: parts of a timestep merged as pieces: up to 2 DataSets a step\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("qdconvert: pieces merged: 3 points given again on piece borders kept once by position\n"
                       "qdconvert: series of 2 steps (plate.pvd), the DataSets of each timestep a step\n"),
              std::string::npos)
        << out;
    check("plate.pvd", "plate", "plate.mod-1.oqd", 1);
    check("plate.pvd", "plate", "plate.mod-2.oqd", 2);
}

}  // namespace
