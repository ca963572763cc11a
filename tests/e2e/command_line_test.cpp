// The command line of every program as a user meets it: teldra's NAME and
// MODE answer the start-up questions as typing them does (console text,
// qdview.dat and the picture), --quiet leaves out the data, --help and
// --version work without a display, an unknown option is one line and
// status 2 with nothing read or written, and the tools' progress and the
// viewer's hint show only on a terminal.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"

using namespace std::chrono_literals;

namespace {

const std::string prompt =
    "What is the name of the input file containing the \n"
    "quad structural data? \n";

// What one run of the viewer showed: the console text once its windows were
// drawn, qdview.dat and the saved picture.
struct viewer_run {
    std::string console, view_file, screen;
    std::optional<int> status;
};

// Runs teldra with `args`, feeds `typed` (none: standard input closed at
// once), waits for both windows, saves the picture and quits with Esc.
viewer_run run_viewer(const PlateSpec& spec, const std::string& name, const std::vector<std::string>& args,
                      const std::string& typed)
{
    viewer_run r;
    e2e::Session s;
    EXPECT_TRUE(s.ok()) << s.error();
    EXPECT_TRUE(s.write_model(spec, name)) << s.error();
    EXPECT_TRUE(s.start(args)) << s.error();
    if (typed.empty())
        s.close_input();
    else
        s.send(typed);
    const e2e::WindowId mesh = s.wait_for_window("TELDRA", 30s);
    EXPECT_NE(mesh, 0u) << s.output();
    EXPECT_NE(s.wait_for_window("TELDRA Control Panel", 30s), 0u);
    if (mesh == 0) return r;
    EXPECT_TRUE(s.wait_drawn(mesh));
    s.wait_output_quiet();
    r.console = s.output();
    r.view_file = s.read_file("qdview.dat");
    s.key(mesh, "y");
    EXPECT_TRUE(s.wait_for_file("Screen.tga", 18 + 320 * 320 * 3));
    r.screen = s.read_file("Screen.tga");
    s.key(mesh, "Escape");
    r.status = s.wait_exit();
    return r;
}

PlateSpec small_plate()
{
    PlateSpec spec;
    spec.nx = 6;
    spec.ny = 2;
    spec.materials = 2;
    return spec;
}

// With nothing on standard input, the name on the command line gives the
// console text, qdview.dat and picture of the typed name.
TEST(CommandLine, NameGivesWhatTypingItGives)
{
    const viewer_run typed = run_viewer(small_plate(), "plate", {}, "plate\n");
    const viewer_run named = run_viewer(small_plate(), "plate", {"plate"}, "");
    ASSERT_EQ(typed.console.substr(0, prompt.size()), prompt);
    EXPECT_NE(typed.console.find("principal strain for node: (  -1)"), std::string::npos);
    EXPECT_EQ(named.console, typed.console);
    EXPECT_FALSE(typed.view_file.empty());
    EXPECT_EQ(named.view_file, typed.view_file);
    EXPECT_EQ(named.screen, typed.screen);
    EXPECT_EQ(typed.status, 0);
    EXPECT_EQ(named.status, 0);
}

// The mode on the command line answers the mode question of modal data.
TEST(CommandLine, ModeAnswersTheModeQuestion)
{
    PlateSpec spec = small_plate();
    spec.modes = 3;
    const viewer_run typed = run_viewer(spec, "modal", {}, "modal\n2\n");
    const viewer_run named = run_viewer(spec, "modal", {"modal", "2"}, "");
    EXPECT_NE(typed.console.find("This is the post file:                modal.mod-2.oqd\n"), std::string::npos)
        << typed.console.substr(0, 400);
    EXPECT_EQ(named.console, typed.console);
    EXPECT_EQ(named.view_file, typed.view_file);
    EXPECT_EQ(named.screen, typed.screen);
    const viewer_run static_one = run_viewer(spec, "modal", {"modal", "0"}, "");
    EXPECT_NE(static_one.screen, named.screen) << "mode 2 and the static post file look alike";
}

// A reload after a name and mode on the command line asks on the console
// again, and the spare mode given to a static model is said, not kept.
TEST(CommandLine, ReloadAsksOnTheConsole)
{
    PlateSpec other = small_plate();
    other.nx = 3;
    e2e::Session s;
    ASSERT_TRUE(s.ok() && s.write_model(small_plate(), "plate") && s.write_model(other, "other")) << s.error();
    ASSERT_TRUE(s.start({"plate", "4"})) << s.error();
    const e2e::WindowId mesh = s.wait_for_window("TELDRA", 30s);
    ASSERT_NE(mesh, 0u) << s.output();
    ASSERT_TRUE(s.wait_drawn(mesh));
    s.wait_output_quiet();
    const std::string note = "The mode 4 of the command line is not used: plate has no mode question.\n";
    ASSERT_GE(s.output().size(), note.size());
    EXPECT_EQ(s.output().substr(s.output().size() - note.size()), note);
    const std::size_t from = s.output().size();
    s.key(mesh, "g");
    ASSERT_TRUE(s.wait_for_output(prompt, 10s, from)) << s.output().substr(from);
    s.send("other\n");
    EXPECT_TRUE(s.wait_for_output(" number of elements:6 nodes:12 ", 10s, from)) << s.output().substr(from);
    s.key(mesh, "Escape");
    EXPECT_EQ(s.wait_exit(), 0);
}

// --quiet: the prompts and the counts of each file, no record of the data;
// the same qdview.dat and picture.
TEST(CommandLine, QuietPrintsNoDataLine)
{
    const viewer_run full = run_viewer(small_plate(), "plate", {"plate"}, "");
    const viewer_run quiet = run_viewer(small_plate(), "plate", {"--quiet", "plate"}, "");
    const std::string counts = " number of elements:12 nodes:21 materials:2 modes:0 dof:42 \n Plane Theory :1 \n";
    EXPECT_EQ(quiet.console, prompt + counts + counts);
    EXPECT_NE(full.console.find(counts.substr(1)), std::string::npos);
    EXPECT_EQ(quiet.view_file, full.view_file);
    EXPECT_EQ(quiet.screen, full.screen);

    // The messages stay: a missing post file and a mode question.
    PlateSpec input_only = small_plate();
    input_only.write_post = false;
    input_only.modes = 2;
    e2e::Session s;
    ASSERT_TRUE(s.ok() && s.write_model(input_only, "lone") && s.start({"--quiet", "lone", "1"})) << s.error();
    s.close_input();
    ASSERT_NE(s.wait_for_window("TELDRA", 30s), 0u) << s.output();
    s.wait_output_quiet();
    const std::string lone_counts = " number of elements:12 nodes:21 materials:2 modes:2 dof:42 \n Plane Theory :1 \n";
    EXPECT_EQ(s.output(), prompt +
                              "This seems to be modal analysis data. \n"
                              "What mode would you like to see?(Choose number or \n"
                              "choose 0 for linear algebra file) \n"
                              "This is the post file:                 lone.mod-1.oqd\n"
                              "There is no post file                 lone.mod-1.oqd\n" +
                              lone_counts);
    s.kill_program();
}

// --- every program's --help, --version and unknown option ---------------------

struct command_result {
    int status = -1;
    std::string out, err;
};

std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Runs `command` in `dir` through the shell with DISPLAY unset and standard
// input from `input`.
command_result run_in(const std::string& dir, const std::string& command, const std::string& input = "/dev/null")
{
    command_result r;
    const std::string out = dir + "/../out.txt", err = dir + "/../err.txt";
    const std::string line = "cd '" + dir + "' && env -u DISPLAY " + command + " <" + input + " >" + out + " 2>" + err;
    const int status = std::system(line.c_str());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

struct program_case {
    const char* name;
    std::string binary;
};

std::vector<program_case> programs()
{
    return {{"teldra", e2e::teldra_binary()},
            {"qdgen", QDGEN_BINARY},
            {"ccx2qd", CCX2QD_BINARY},
            {"qd2vtu", QD2VTU_BINARY},
            {"qdrender", QDRENDER_BINARY}};
}

// A folder with a model in it, below a scratch folder for the transcripts.
struct scratch {
    std::filesystem::path top, dir;
    scratch()
    {
        top = std::filesystem::temp_directory_path() / ("teldra-cli-" + std::to_string(::getpid()));
        dir = top / "work";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "answers") << "plate\n";
        add_plate("plate", 2, 1);
    }
    ~scratch() { std::filesystem::remove_all(top); }
    void add_plate(const std::string& name, int nx, int ny) const
    {
        PlateSpec spec;
        spec.nx = nx;
        spec.ny = ny;
        std::string why;
        EXPECT_TRUE(write_plate_model(spec, (dir / name).string(), &why)) << why;
    }
    std::vector<std::string> listing() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST(CommandLine, EveryProgramHasHelpVersionAndRefusesAnUnknownOption)
{
    scratch w;
    const std::vector<std::string> before = w.listing();
    const std::string answers = (w.dir / "answers").string();
    for (const program_case& p : programs()) {
        SCOPED_TRACE(p.name);
        const command_result help = run_in(w.dir.string(), p.binary + " --help", answers);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + p.name + " ", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos);
        EXPECT_EQ(help.err, "");

        const command_result version = run_in(w.dir.string(), p.binary + " --version", answers);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string(p.name) + " (TELDRA) " + TELDRA_TEST_VERSION + "\n");
        EXPECT_EQ(version.err, "");

        // Given a model that it could read, and the answer to the prompt.
        const command_result bad = run_in(w.dir.string(), p.binary + " plate --bogus -o x.png", answers);
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.out, "");
        EXPECT_EQ(bad.err, std::string(p.name) + ": unknown option \"--bogus\"; " + p.name +
                               " --help lists the options\n");
        EXPECT_EQ(w.listing(), before) << "something was written";
    }
}

// --- what only a terminal sees ------------------------------------------------

// Runs `command` in `dir` with standard output and error on a terminal
// (script's), and returns what the terminal showed.
std::string on_terminal(const std::string& dir, const std::string& command)
{
    const std::string out = dir + "/../tty.txt";
    const std::string line = "cd '" + dir + "' && env -u DISPLAY script -qec \"" + command + "\" /dev/null </dev/null >" + out +
                             " 2>&1";
    std::system(line.c_str());
    return slurp(out);
}

// The viewer run as on_terminal runs a command, on the session's display;
// it is ended with Esc once its mesh window is drawn.
std::string viewer_on_terminal(e2e::Session& s, const std::string& dir, const std::string& args)
{
    const std::string out = dir + "/../tty.txt";
    const std::string line = "cd '" + dir + "' && env DISPLAY=" + s.display() + " timeout 120 script -qec \"" +
                             e2e::teldra_binary() + " " + args + "\" /dev/null </dev/null >" + out + " 2>&1";
    std::thread run([&] { std::system(line.c_str()); });
    const e2e::WindowId mesh = s.wait_for_window("TELDRA", 60s);
    EXPECT_NE(mesh, 0u) << s.error();
    if (mesh != 0 && s.wait_drawn(mesh, 30s)) s.key(mesh, "Escape");
    run.join();
    return slurp(out);
}

// A model of some 7 MB: the hint before the echo on a terminal, not in a pipe.
TEST(CommandLine, LargeEchoHintOnlyOnATerminal)
{
    scratch w;
    w.add_plate("large", 150, 120);
    const auto bytes = std::filesystem::file_size(w.dir / "large") + std::filesystem::file_size(w.dir / "large.oqd");
    ASSERT_GE(bytes, 4000000u);
    const std::string hint = "The files hold " + std::to_string((bytes + 500000) / 1000000) +
                             " MB to echo here; teldra --quiet loads them without the echo.";
    e2e::Session s;
    ASSERT_TRUE(s.ok()) << s.error();
    const std::string tty = viewer_on_terminal(s, w.dir.string(), "large");
    const std::string shown = "What is the name of the input file containing the \r\nquad structural data? \r\n" + hint + "\r\n";
    EXPECT_EQ(tty.substr(0, shown.size()), shown) << tty.substr(0, 300);
    EXPECT_NE(tty.find("principal strain for node: (  -1)"), std::string::npos);
    const std::string quiet = viewer_on_terminal(s, w.dir.string(), "--quiet large");
    EXPECT_EQ(quiet.find(hint), std::string::npos);
    EXPECT_NE(quiet.find("What is the name of the input file"), std::string::npos) << quiet.substr(0, 300);
    e2e::Session piped;
    ASSERT_TRUE(piped.ok()) << piped.error();
    std::filesystem::copy(w.dir / "large", piped.path("large"));
    std::filesystem::copy(w.dir / "large.oqd", piped.path("large.oqd"));
    ASSERT_TRUE(piped.start({"large"}));
    const e2e::WindowId mesh = piped.wait_for_window("TELDRA", 60s);
    ASSERT_NE(mesh, 0u) << piped.output().substr(0, 300);
    EXPECT_EQ(piped.output().find(hint), std::string::npos);
    EXPECT_EQ(piped.output().rfind(prompt + "18000 18271", 0), 0u) << piped.output().substr(0, 200);
    piped.key(mesh, "Escape");
    EXPECT_EQ(piped.wait_exit(), 0);
}

// Without a display the viewer says so in one line before it reads or writes
// anything, whatever it was given; --help and --version need none.
TEST(CommandLine, NoDisplayIsOneLineBeforeAnythingIsRead)
{
    scratch w;
    const std::vector<std::string> before = w.listing();
    const std::string answers = (w.dir / "answers").string();
    const std::string tail = "; the viewer needs one (qdrender draws pictures without a display)\n";
    struct no_display {
        const char* what;
        std::string env, args, input, said;
    };
    const no_display cases[] = {
        {"DISPLAY not set, the name typed", "env -u DISPLAY", "", answers,
         "teldra: no X display: DISPLAY is not set" + tail},
        {"DISPLAY not set, the name given", "env -u DISPLAY", " plate", "/dev/null",
         "teldra: no X display: DISPLAY is not set" + tail},
        {"DISPLAY empty", "env DISPLAY=", " --quiet plate", "/dev/null", "teldra: no X display: DISPLAY is not set" + tail},
        {"DISPLAY of no server", "env DISPLAY=:59999", " plate", "/dev/null",
         "teldra: cannot open the X display DISPLAY=:59999" + tail},
        {"-display of no server", "env -u DISPLAY", " -display :59998 plate", "/dev/null",
         "teldra: cannot open the X display \":59998\" of -display" + tail},
    };
    for (const no_display& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = (w.top / "out.txt").string(), err = (w.top / "err.txt").string();
        const std::string line = "cd '" + w.dir.string() + "' && " + c.env + " " + e2e::teldra_binary() + c.args +
                                 " <" + c.input + " >" + out + " 2>" + err;
        const int status = std::system(line.c_str());
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(slurp(out), "");
        EXPECT_EQ(slurp(err), c.said);
        EXPECT_EQ(w.listing(), before) << "something was written";
    }
}

// qd2vtu on a model it takes a while to convert on one core: its progress
// on a terminal, nothing on standard error otherwise.
TEST(CommandLine, ProgressOfALongConversionOnlyOnATerminal)
{
    scratch w;
    w.add_plate("big", 800, 800);
    const std::string done = "qd2vtu: 640000 elements, 641601 nodes: wrote big.vtu";
    const std::string tty = on_terminal(w.dir.string(), std::string("taskset -c 0 ") + QD2VTU_BINARY + " big");
    // The first line shown names the step the run is in after half a second:
    // the reading, or the writing where the file cache made the reading shorter.
    const bool reading = tty.rfind("\rqd2vtu: reading big and big.oqd, 0.", 0) == 0;
    const bool writing = tty.rfind("\rqd2vtu: writing big.vtu, 0.", 0) == 0;
    EXPECT_TRUE(reading || writing) << tty.substr(0, 200);
    // The line is blanked before the summary.
    const std::size_t summary = tty.find(done);
    ASSERT_NE(summary, std::string::npos) << tty;
    EXPECT_EQ(tty.substr(summary - 2, 2), " \r");
    const command_result piped = run_in(w.dir.string(), std::string("taskset -c 0 ") + QD2VTU_BINARY + " big");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out, done + "\n");
}

}  // namespace
