// Solvers' files opened directly: teldra given a CalculiX job, a FEniCSx
// series or a .vtu written by VTK shows exactly what it shows for the files
// ccx2qd and qdconvert make of them (qdview.dat, Screen.tga, the control
// panel and a node's read-out) and writes nothing else; a name that does
// not convert is said at the prompt, and the program goes on as for a
// missing file (at start-up it ends with status 1, at a reload the model
// shown stays).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;

const std::string source = TELDRA_SOURCE_DIR;
const std::string ccx_deck = "python3 " + source + "/tests/ccx/make_deck.py ";
const std::string fenics = "/usr/bin/python3 " + source + "/tests/import/fenics_models.py ";
const std::string qdconvert = QDCONVERT_BINARY;

// Runs a shell command in the folder; its output goes to cmd.log there.
int run_in(const std::string& dir, const std::string& command)
{
    return std::system(("cd '" + dir + "' && (" + command + ") >cmd.log 2>&1").c_str());
}

std::set<std::string> files_in(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// What one run showed once both windows were drawn.
struct shown {
    std::string console, view_file, screen, click;
    std::vector<std::uint8_t> panel;
    std::set<std::string> made;  // files the run added to the folder
    std::optional<int> status;
};

// Makes the files with `prepare` in a fresh folder, runs teldra with `args`
// (standard input closed), saves the picture, clicks the middle of the mesh
// window for a node's read-out and quits with Esc.
shown show(const std::string& prepare, const std::vector<std::string>& args)
{
    shown r;
    Session s;
    EXPECT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(run_in(s.dir(), prepare), 0) << s.read_file("cmd.log");
    const std::set<std::string> before = files_in(s.dir());
    EXPECT_TRUE(s.start(args)) << s.error();
    s.close_input();
    const WindowId mesh = s.wait_for_window("TELDRA", 60s);
    const WindowId panel = s.wait_for_window("TELDRA Control Panel", 60s);
    EXPECT_TRUE(mesh != 0 && panel != 0) << s.output();
    if (mesh == 0 || panel == 0) return r;
    EXPECT_TRUE(s.wait_drawn(mesh, 30s));
    EXPECT_TRUE(s.wait_drawn(panel, 30s));
    s.wait_output_quiet();
    r.console = s.output();
    r.view_file = s.read_file("qdview.dat");
    r.panel = s.grab(panel).rgb;
    s.key(mesh, "y");
    EXPECT_TRUE(s.wait_for_file("Screen.tga", 18 + 320 * 320 * 3));
    r.screen = s.read_file("Screen.tga");
    const std::size_t from = s.output().size();
    s.click(mesh, 160, 160);
    // A loaded machine may take longer than the quiet spell to answer the
    // click: wait for its first line (a click that picks nothing prints none).
    for (const auto until = std::chrono::steady_clock::now() + 5s;
         s.output().size() == from && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(20ms);
    s.wait_output_quiet();
    r.click = s.output().substr(from);
    for (const std::string& name : files_in(s.dir()))
        if (!before.count(name)) r.made.insert(name);
    s.key(mesh, "Escape");
    r.status = s.wait_exit(30s);
    return r;
}

struct opened {
    const char* what;
    std::string make;                  // the solver's files
    std::string convert;               // the converter's run on them
    std::vector<std::string> direct;   // teldra's command line on the solver's file
    std::vector<std::string> converted;  // ... on the converted files
    std::string said;                  // a line of the conversion's summary the console shows; empty: none (--quiet)
};

// The read-out of a click that picks a node (the mode's shape lies elsewhere on the screen).
bool picks_node(const shown& r) { return r.click.find("node") != std::string::npos; }

TEST(OpenDirect, ShowsWhatTheConvertedFilesShow)
{
    const opened cases[] = {
        {"CalculiX static CPS8", ccx_deck + "--type CPS8 job && ccx -i job", qdconvert + " job.inp", {"job.inp"}, {"job"},
         "teldra: step 1 (*STATIC)"},
        {"CalculiX increments of a nonlinear static step", ccx_deck + "--type CPS4 --step nlgeom job && ccx -i job",
         qdconvert + " job.inp", {"job.inp"}, {"job"}, "teldra: step 1 (*STATIC), increment 4 of 4, time 1"},
        {"CalculiX frequency step, mode 2", ccx_deck + "--type CPS8 --step frequency job && ccx -i job",
         qdconvert + " job.inp", {"job.inp", "2"}, {"job", "2"}, "teldra: step 1 (*FREQUENCY), 3 modes"},
        {"FEniCSx series of P1 triangles, step 1", fenics + "p1tri plate", qdconvert + " --all-steps plate.pvd",
         {"plate.pvd", "1"}, {"plate", "1"}, "teldra: plate.mod-1.oqd: step 1 of 2, time 0.25"},
        {"FEniCSx series of 9-node quads, step 2", fenics + "q2quad plate", qdconvert + " --all-steps plate.pvd",
         {"plate.pvd", "2"}, {"plate", "2"}, "teldra: 2 steps: converted in memory, no file written"},
        // Without the echo the console is that of the converted files, word for word.
        {"--quiet, CalculiX frequency step, mode 3", ccx_deck + "--type CPS8 --step frequency job && ccx -i job",
         qdconvert + " job.inp", {"--quiet", "job.inp", "3"}, {"--quiet", "job", "3"}, ""},
        {"a .vtu written by VTK (zlib)",
         fenics + "p2tri plate && /usr/bin/python3 " + source + "/bench/vtu_zlib.py plate_p0_000001.vtu big.vtu",
         qdconvert + " big.vtu", {"big.vtu"}, {"big"}, "teldra: big.vtu (VTK XML unstructured grid)"},
    };
    int picked = 0;
    for (const opened& c : cases) {
        SCOPED_TRACE(c.what);
        const shown direct = show(c.make, c.direct);
        const shown converted = show(c.make + " && " + c.convert, c.converted);
        ASSERT_FALSE(converted.view_file.empty()) << converted.console;
        EXPECT_EQ(direct.view_file, converted.view_file) << direct.console;
        EXPECT_TRUE(direct.screen == converted.screen) << "Screen.tga differs";
        EXPECT_TRUE(direct.panel == converted.panel) << "the control panel differs";
        EXPECT_EQ(direct.click, converted.click);
        if (c.said.empty())
            EXPECT_EQ(direct.console, converted.console);
        else
            EXPECT_NE(direct.console.find(c.said), std::string::npos) << direct.console;
        // The summary in place of the echo: no record of the converted files is echoed.
        EXPECT_EQ(direct.console.find("coordinate ("), std::string::npos) << direct.console;
        EXPECT_EQ(direct.made, (std::set<std::string>{"qdview.dat", "Screen.tga"}));
        EXPECT_EQ(direct.status, 0);
        picked += picks_node(direct) ? 1 : 0;
    }
    EXPECT_GE(picked, 4) << "the clicks compared few read-outs";
}

const std::string prompt =
    "What is the name of the input file containing the \n"
    "quad structural data? \n";

struct refused {
    const char* what;
    std::string make;  // in the folder, beside a plate model "plate"
    std::string typed;
    std::string said;
};

const std::vector<refused>& refusals()
{
    static const std::vector<refused> cases = {
        {"bytes that are not the format of the extension", "printf 'a title\\n' > x.vtu", "x.vtu",
         "x.vtu: expected a VTK XML unstructured grid (as its extension says) or a file of the viewer, found first "
         "bytes that none of the formats read begins with"},
        {"a .pvd naming a missing piece",
         "printf '<?xml version=\"1.0\"?>\\n<VTKFile type=\"Collection\" version=\"1.0\">\\n<Collection>\\n"
         "<DataSet timestep=\"0\" part=\"0\" file=\"gone.vtu\"/>\\n</Collection>\\n</VTKFile>\\n' > s.pvd",
         "s.pvd", "gone.vtu"},
        {"a deck without its results", ccx_deck + "--type CPS4 job", "job.inp",
         "job.frd: expected the results of job.inp (run \"ccx -i job\" first), found no readable file"},
    };
    return cases;
}

TEST(OpenDirect, NameThatDoesNotConvertEndsTheStartLikeAMissingFile)
{
    for (const refused& c : refusals()) {
        SCOPED_TRACE(c.what);
        Session s;
        ASSERT_TRUE(s.ok()) << s.error();
        ASSERT_EQ(run_in(s.dir(), c.make), 0) << s.read_file("cmd.log");
        ASSERT_TRUE(s.start({c.typed})) << s.error();
        s.close_input();
        EXPECT_EQ(s.wait_exit(60s), 1) << s.output();
        const std::string out = s.output();
        EXPECT_EQ(out.substr(0, prompt.size()), prompt);
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin() + static_cast<long>(prompt.size()), out.end(), '\n'), 1) << out;
        EXPECT_FALSE(s.file_exists("qdview.dat"));
    }
}

// A named pipe or a folder with a solver's extension is not waited on nor
// read: it is refused as the viewer refuses any name that is no file.
TEST(OpenDirect, PipeOrFolderWithASolversExtensionIsNoFile)
{
    for (const std::string kind : {"mkfifo", "mkdir"}) {
        SCOPED_TRACE(kind);
        Session s;
        ASSERT_TRUE(s.ok()) << s.error();
        ASSERT_EQ(run_in(s.dir(), kind + " p.vtu"), 0);
        ASSERT_TRUE(s.start({"p.vtu"})) << s.error();
        s.close_input();
        EXPECT_EQ(s.wait_exit(30s), 1) << s.output();
        EXPECT_EQ(s.output(), prompt + "p.vtu is " + (kind == "mkfifo" ? "a named pipe" : "a folder") +
                                  ", not a data file\nCan't find file                          p.vtu\n");
    }
}

TEST(OpenDirect, ReloadKeepsTheModelShownWhenTheNameDoesNotConvert)
{
    Session s;
    ASSERT_TRUE(s.ok()) << s.error();
    PlateSpec spec;
    spec.nx = 6, spec.ny = 3;
    ASSERT_TRUE(s.write_model(spec, "plate"));
    for (const refused& c : refusals()) ASSERT_EQ(run_in(s.dir(), c.make), 0) << s.read_file("cmd.log");
    ASSERT_EQ(run_in(s.dir(), fenics + "p1tri series"), 0) << s.read_file("cmd.log");
    ASSERT_TRUE(s.start({"plate"})) << s.error();
    const WindowId mesh = s.wait_for_window("TELDRA", 30s);
    ASSERT_NE(mesh, 0u) << s.output();
    ASSERT_TRUE(s.wait_drawn(mesh));
    s.wait_output_quiet();
    const Image before = s.grab(mesh);
    for (const refused& c : refusals()) {
        SCOPED_TRACE(c.what);
        const std::size_t from = s.output().size();
        ASSERT_TRUE(s.key(mesh, "g"));
        ASSERT_TRUE(s.wait_for_output(prompt, 10s, from));
        ASSERT_TRUE(s.send(c.typed + "\n"));
        ASSERT_TRUE(s.wait_for_output("; the model shown stays (g asks again)\n", 60s, from)) << s.output().substr(from);
        const std::string said = s.output().substr(from + prompt.size());
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        s.wait_output_quiet();
        EXPECT_TRUE(s.grab(mesh).rgb == before.rgb) << "the mesh window changed";
        EXPECT_TRUE(s.running());
    }
    // The next g opens a solver's series directly; its mode question offers the steps.
    const std::size_t from = s.output().size();
    ASSERT_TRUE(s.key(mesh, "g"));
    ASSERT_TRUE(s.wait_for_output(prompt, 10s, from));
    ASSERT_TRUE(s.send("series.pvd\n"));
    ASSERT_TRUE(s.wait_for_output("What mode would you like to see?", 60s, from)) << s.output().substr(from);
    ASSERT_TRUE(s.send("2\n"));
    ASSERT_TRUE(s.wait_for_output("This is the post file: ", 10s, from));
    EXPECT_TRUE(s.wait_changed(mesh, before, 30s));
    const std::string said = s.output().substr(from);
    EXPECT_NE(said.find("teldra: series.mod-2.oqd: step 2 of 2, time 0.5\n"), std::string::npos) << said;
    s.key(mesh, "Escape");
    EXPECT_EQ(s.wait_exit(30s), 0);
    EXPECT_FALSE(s.file_exists("series"));
    EXPECT_FALSE(s.file_exists("series.mod-2.oqd"));
}

}  // namespace

namespace {

// qdrender and qd2vtu take a solver's file as teldra does: the same picture
// and the same .vtu as from the converted files, and no file of the
// conversion left behind; qd2vtu does not write over the .vtu it reads.
TEST(OpenDirect, ToolsTakeTheSameNames)
{
    const std::string dir = testing::TempDir() + "open-direct-tools-" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/converted");
    const std::string qdrender = QDRENDER_BINARY, qd2vtu = QD2VTU_BINARY;
    ASSERT_EQ(run_in(dir, ccx_deck + "--type CPS8 --step frequency job && ccx -i job && " + fenics + "p1tri plate"), 0)
        << testsupport::read_file(dir + "/cmd.log");
    ASSERT_EQ(run_in(dir + "/converted",
                     "cp ../job.inp ../job.frd ../plate* . && " + qdconvert + " job.inp && " + qdconvert +
                         " --all-steps plate.pvd && " + qdrender + " job --mode 2 -o job.png && " + qdrender +
                         " plate --mode 1 -o plate.png && " + qd2vtu + " job --mode 3 -o job && " + qd2vtu +
                         " plate --mode 2 -o plate"),
              0)
        << testsupport::read_file(dir + "/converted/cmd.log");
    const std::set<std::string> solver_files = files_in(dir);
    ASSERT_EQ(run_in(dir, qdrender + " job.inp --mode 2 -o job.png && " + qdrender + " plate.pvd --mode 1 -o plate.png && " +
                              qd2vtu + " job.inp --mode 3 -o job && " + qd2vtu + " plate.pvd --mode 2 -o plate"),
              0)
        << testsupport::read_file(dir + "/cmd.log");
    for (const char* made : {"job.png", "plate.png", "job.vtu", "plate.vtu"}) {
        SCOPED_TRACE(made);
        const std::string direct = testsupport::read_file(dir + "/" + made);
        EXPECT_FALSE(direct.empty());
        EXPECT_TRUE(direct == testsupport::read_file(dir + "/converted/" + made));
    }
    std::set<std::string> added;
    for (const std::string& name : files_in(dir))
        if (!solver_files.count(name)) added.insert(name);
    EXPECT_EQ(added, (std::set<std::string>{"job.png", "plate.png", "job.vtu", "plate.vtu"}));

    const std::string piece = testsupport::read_file(dir + "/plate_p0_000000.vtu");
    ASSERT_EQ(run_in(dir, "cp plate_p0_000000.vtu one.vtu && " + qd2vtu + " one.vtu"), 256);
    EXPECT_EQ(testsupport::read_file(dir + "/cmd.log"),
              "qd2vtu: one.vtu: expected an output name other than the file read, found one.vtu (give one with -o OUT)\n");
    EXPECT_EQ(testsupport::read_file(dir + "/one.vtu"), piece);
    std::filesystem::remove_all(dir);
}

}  // namespace

// The steps of a series opened directly come from the files converted in
// memory, never from disk: a conversion of another model lying there under
// the same names must not be what Page Down shows.
TEST(OpenDirect, StepKeysWalkTheSeriesHeldInMemory)
{
    auto screen_of = [](Session& s, WindowId mesh) {
        std::filesystem::remove(s.path("Screen.tga"));
        s.key(mesh, "v");
        s.key(mesh, "y");
        EXPECT_TRUE(s.wait_for_file("Screen.tga", 18 + 320 * 320 * 3));
        return s.read_file("Screen.tga");
    };
    const std::string make = ccx_deck + "--type CPS8 --step frequency job && ccx -i job";
    std::string mode2;
    {
        Session s;
        ASSERT_TRUE(s.ok()) << s.error();
        ASSERT_EQ(run_in(s.dir(), make), 0) << s.read_file("cmd.log");
        ASSERT_TRUE(s.start({"job.inp", "2"})) << s.error();
        const WindowId mesh = s.wait_for_window("TELDRA", 60s);
        ASSERT_NE(mesh, 0u) << s.output();
        ASSERT_TRUE(s.wait_drawn(mesh, 30s));
        mode2 = screen_of(s, mesh);
        s.key(mesh, "Escape");
        EXPECT_EQ(s.wait_exit(30s), 0);
    }
    Session s;
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_EQ(run_in(s.dir(), make), 0) << s.read_file("cmd.log");
    PlateSpec other;
    other.nx = 4;
    other.ny = 2;
    other.modes = 3;
    ASSERT_TRUE(s.write_model(other, "job"));  // job, job.oqd, job.mod-K.oqd of another mesh
    ASSERT_TRUE(s.start({"job.inp", "1"})) << s.error();
    const WindowId mesh = s.wait_for_window("TELDRA", 60s);
    ASSERT_NE(mesh, 0u) << s.output();
    ASSERT_TRUE(s.wait_drawn(mesh, 30s));
    const std::string mode1 = screen_of(s, mesh);
    const std::size_t from = s.output().size();
    s.key(mesh, "Next");
    // The label is the converted title's: the mode's frequency from the .frd.
    ASSERT_TRUE(s.wait_for_output(" Showing mode 2 of 3, ", 30s, from)) << s.output().substr(from);
    EXPECT_NE(s.output().find(" Hz\n", from), std::string::npos) << s.output().substr(from);
    EXPECT_TRUE(screen_of(s, mesh) == mode2) << "Page Down does not show mode 2 as a load of it does";
    s.key(mesh, "Prior");
    ASSERT_TRUE(s.wait_for_output(" Showing mode 1 of 3, ", 30s, from)) << s.output().substr(from);
    EXPECT_TRUE(screen_of(s, mesh) == mode1);
    s.key(mesh, "Escape");
    EXPECT_EQ(s.wait_exit(30s), 0);
}
