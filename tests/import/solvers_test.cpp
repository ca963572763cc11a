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
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"
#include "tools/qdgen.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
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

// Solves MODEL into NAME.pvd (on two ranks when `ranks` is 2), a series of `steps`.
void solve(const std::string& model, const std::string& name, int ranks, int steps = 2)
{
    std::string out;
    std::string command = "/usr/bin/python3 " + source("fenics_models.py") + " " + model + " " + name + " " +
                          std::to_string(steps);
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

// The panel's text row under ANALYSIS OPTIONS, where the step shown is named.
std::vector<std::uint8_t> step_row(e2e::Session& s, e2e::WindowId panel)
{
    s.wait_drawn(panel);
    const e2e::Image all = s.grab(panel);
    std::vector<std::uint8_t> row;
    for (int y = 339; y < 352; ++y)
        for (int x = 0; x < all.width; ++x) {
            const e2e::Rgb c = all.at(x, y);
            row.insert(row.end(), {c.r, c.g, c.b});
        }
    return row;
}

struct InFolder {
    fs::path previous = fs::current_path();
    explicit InFolder(const std::string& folder) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(previous); }
};

// A series of three steps converted with --all-steps and stepped through in
// the viewer: the window title and the panel name each step and its time.
TEST(FenicsSeries, TheViewerNamesEachStepOfTheSeriesAndItsTime)
{
    // Under the sanitizers the GL driver's own allocations would count as
    // leaks at the viewer's exit; its memory errors are still reported.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    std::vector<std::uint8_t> rows[2];  // the panel's step row at step 2: the series', a hand-titled mode file's
    std::vector<std::uint8_t> untitled;  // the row of a mode file whose title names no step
    {
        e2e::Session s;
        ASSERT_TRUE(s.ok()) << s.error();
        {
            InFolder here(s.dir());
            solve("quad", "plate", 1, 3);
            std::string out;
            ASSERT_EQ(run(std::string(QDCONVERT_BINARY) + " --all-steps -o all plate.pvd", &out), 0) << out;
        }
        const std::string title = s.read_file("all.mod-2.oqd");
        EXPECT_EQ(title.substr(0, title.find('\n')), "plate.pvd: step 2 of 3, t = 0.5");
        ASSERT_TRUE(s.start() && s.send("all\n1\n")) << s.error();
        const e2e::WindowId mesh = s.wait_for_window("TELDRA", 20s), panel = s.wait_for_window("TELDRA Control Panel", 20s);
        ASSERT_TRUE(mesh && panel && s.wait_drawn(mesh) && s.wait_drawn(panel));
        EXPECT_EQ(s.wait_for_title(mesh, "TELDRA - step 1 of 3, t = 0.25"), "TELDRA - step 1 of 3, t = 0.25");
        const std::vector<std::uint8_t> first = step_row(s, panel);
        for (const auto& [key, label] : {std::pair{"Next", "step 2 of 3, t = 0.5"}, {"Next", "step 3 of 3, t = 0.75"},
                                         {"Prior", "step 2 of 3, t = 0.5"}}) {
            const std::size_t from = s.output().size();
            ASSERT_TRUE(s.key(mesh, key) && s.wait_for_output(std::string(" Showing ") + label + "\n", 20s, from))
                << s.output();
            EXPECT_EQ(s.wait_for_title(mesh, std::string("TELDRA - ") + label), std::string("TELDRA - ") + label);
        }
        rows[0] = step_row(s, panel);
        EXPECT_NE(rows[0], first) << "the panel's step line follows the step";
        s.key(mesh, "Escape");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    // The viewer's own modal files: a title that names the step gives the
    // panel the very row of the series' step 2; one that does not, "mode 2 of 3".
    for (const bool titled : {true, false}) {
        e2e::Session s;
        PlateSpec spec;
        spec.modes = 3;
        ASSERT_TRUE(s.ok() && s.write_model(spec, "modes")) << s.error();
        const std::string post = s.read_file("modes.mod-2.oqd");
        if (titled) {
            ASSERT_TRUE(s.write_file("modes.mod-2.oqd", "edited: step 2 of 3, t = 0.5" + post.substr(post.find('\n'))));
        }
        ASSERT_TRUE(s.start() && s.send("modes\n2\n")) << s.error();
        const e2e::WindowId mesh = s.wait_for_window("TELDRA", 20s), panel = s.wait_for_window("TELDRA Control Panel", 20s);
        ASSERT_TRUE(mesh && panel && s.wait_drawn(mesh) && s.wait_drawn(panel));
        const std::string want = titled ? "TELDRA - step 2 of 3, t = 0.5" : "TELDRA - mode 2 of 3";
        EXPECT_EQ(s.wait_for_title(mesh, want), want);
        (titled ? rows[1] : untitled) = step_row(s, panel);
        s.key(mesh, "Escape");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    EXPECT_EQ(rows[0], rows[1]);
    EXPECT_NE(rows[0], untitled);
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
