// Stepping through the modes of modal data with Page Down / Page Up in the
// real program, against loading each mode directly; qdrender's --step and
// --amplify auto, and the framing of amplified pictures.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/support.h"

using namespace std::chrono_literals;

namespace {

using e2e::Image;
using e2e::Rgb;

// A plate with three modes; the mode shapes differ enough that every mode's
// picture, extremes and bands are its own.
PlateSpec modal_spec()
{
    PlateSpec spec;
    spec.nx = 12;
    spec.ny = 3;
    spec.length = 12;
    spec.height = 3;
    spec.modes = 3;
    return spec;
}

// What the viewer shows of one mode: Screen.tga and qdview.dat.
struct shown {
    std::string screen, view_file;
};

struct StepRun {
    e2e::Session s;
    e2e::WindowId mesh = 0, panel = 0;

    // Writes the modal plate (unless the files are there already) and answers the prompts.
    bool start(const std::string& answers, bool write = true)
    {
        if (!s.ok() || (write && !s.write_model(modal_spec(), "plate")) || !s.start() || !s.send(answers))
            return false;
        mesh = s.wait_for_window("TELDRA", 20s);
        panel = s.wait_for_window("TELDRA Control Panel", 20s);
        return mesh && panel && s.wait_drawn(mesh) && s.wait_drawn(panel);
    }

    // Presses the keys, then "y"; Screen.tga and the qdview.dat of that moment.
    shown capture(const std::vector<std::string>& keys = {})
    {
        std::filesystem::remove(s.path("Screen.tga"));
        for (const std::string& k : keys) s.key(mesh, k);
        s.key(mesh, "y");
        if (!s.wait_for_file("Screen.tga", 18 + 3 * 320 * 320)) return {};
        return {s.read_file("Screen.tga"), s.read_file("qdview.dat")};
    }

    // Presses a step key and waits for the console line it ends with.
    bool step(const std::string& key, const std::string& line)
    {
        const std::size_t from = s.output().size();
        return s.key(mesh, key) && s.wait_for_output(line, 20s, from);
    }

    // The panel's row under ANALYSIS OPTIONS, where the mode shown is written.
    Image step_row()
    {
        s.wait_drawn(panel);
        const Image all = s.grab(panel);
        Image row;
        row.width = all.width;
        row.height = 13;
        for (int y = 339; y < 339 + row.height; ++y)
            for (int x = 0; x < all.width; ++x) {
                const Rgb c = all.at(x, y);
                row.rgb.insert(row.rgb.end(), {c.r, c.g, c.b});
            }
        return row;
    }
};

std::size_t lit_pixels(const Image& img) { return img.rgb.size() / 3 - img.count(Rgb{0, 0, 0}); }

// Each mode loaded on its own: the pictures and files stepping must give.
std::vector<shown> direct_loads()
{
    std::vector<shown> modes;
    for (int k = 1; k <= 3; ++k) {
        StepRun run;
        EXPECT_TRUE(run.start("plate\n" + std::to_string(k) + "\n")) << run.s.error();
        EXPECT_EQ(run.s.window_title(run.mesh), "TELDRA - mode " + std::to_string(k) + " of 3");
        modes.push_back(run.capture());
        run.s.key(run.mesh, "Escape");
        EXPECT_EQ(run.s.wait_exit(), 0);
    }
    return modes;
}

}  // namespace

TEST(StepKeys, WalkTheModesForwardAndBackAsDirectLoadsShowThem)
{
    const std::vector<shown> direct = direct_loads();
    ASSERT_EQ(direct.size(), 3u);
    ASSERT_FALSE(direct[0].screen.empty());
    EXPECT_FALSE(direct[0].screen == direct[1].screen);
    EXPECT_NE(direct[1].view_file, direct[2].view_file);

    StepRun run;
    ASSERT_TRUE(run.start("plate\n1\n")) << run.s.error();
    EXPECT_EQ(run.s.window_title(run.mesh), "TELDRA - mode 1 of 3");
    const shown start = run.capture();
    EXPECT_TRUE(start.screen == direct[0].screen);
    const Image first_row = run.step_row();
    EXPECT_GT(lit_pixels(first_row), 20u) << "the panel names the mode shown";

    // Forward: each mode as its own load shows it, once "v" puts the view at
    // that mode's start (a step keeps the view the user had).
    for (int k = 2; k <= 3; ++k) {
        SCOPED_TRACE("mode " + std::to_string(k));
        const std::string label = "mode " + std::to_string(k) + " of 3";
        ASSERT_TRUE(run.step("Next", " Showing " + label + "\n")) << run.s.output();
        EXPECT_EQ(run.s.read_file("qdview.dat"), direct[k - 1].view_file);
        EXPECT_TRUE(run.capture({"v"}).screen == direct[k - 1].screen);
        EXPECT_EQ(run.s.window_title(run.mesh), "TELDRA - " + label);
    }
    EXPECT_NE(run.step_row().rgb, first_row.rgb) << "the panel's mode line follows the step";
    ASSERT_TRUE(run.step("Next", " mode 3 of 3 is the last\n"));
    EXPECT_EQ(run.s.window_title(run.mesh), "TELDRA - mode 3 of 3");

    // Back to the start.
    ASSERT_TRUE(run.step("Prior", " Showing mode 2 of 3\n"));
    ASSERT_TRUE(run.step("Prior", " Showing mode 1 of 3\n"));
    ASSERT_TRUE(run.step("Prior", " mode 1 of 3 is the first\n"));
    EXPECT_EQ(run.s.read_file("qdview.dat"), direct[0].view_file);
    const shown back = run.capture({"v"});
    EXPECT_TRUE(back.screen == start.screen);
    EXPECT_EQ(run.step_row().rgb, first_row.rgb);

    // The view stays: moved and tilted, a step there and back gives the same picture.
    const shown moved = run.capture({"Right", "Up", "p"});
    ASSERT_TRUE(run.step("Next", " Showing mode 2 of 3\n"));
    EXPECT_FALSE(run.capture().screen == moved.screen);
    ASSERT_TRUE(run.step("Prior", " Showing mode 1 of 3\n"));
    EXPECT_TRUE(run.capture().screen == moved.screen);
    run.s.key(run.mesh, "Escape");
    EXPECT_EQ(run.s.wait_exit(), 0);
}

TEST(StepKeys, StaticDataHaveNoStepsAndTheStaticFileOfModalDataStepsToMode1)
{
    {
        e2e::Session s;
        PlateSpec spec = modal_spec();
        spec.modes = 0;
        ASSERT_TRUE(s.ok() && s.write_model(spec, "plate") && s.start() && s.send("plate\n")) << s.error();
        const e2e::WindowId mesh = s.wait_for_window("TELDRA", 20s);
        const e2e::WindowId panel = s.wait_for_window("TELDRA Control Panel", 20s);
        ASSERT_TRUE(mesh && panel && s.wait_drawn(mesh) && s.wait_drawn(panel));
        EXPECT_EQ(s.window_title(mesh), "TELDRA");
        const Image before = s.grab(mesh), panel_before = s.grab(panel);
        s.key(mesh, "Next");
        EXPECT_TRUE(s.wait_for_output(" This model has no steps to go through (Page Down and Page Up step through the "
                                      "modes of modal data)\n",
                                      10s));
        // "A": a picture of its own, with the factor said and in the panel's Amplify cell at once.
        const std::size_t from = s.output().size();
        s.key(mesh, "A");
        EXPECT_TRUE(s.wait_for_output(": the largest displacement is a tenth of the model's size\n", 10s, from));
        EXPECT_EQ(s.output().substr(from, 15), " Amplification ");
        EXPECT_TRUE(s.wait_changed(mesh, before));
        EXPECT_TRUE(s.wait_changed(panel, panel_before));
        s.key(mesh, "Escape");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    const std::vector<shown> direct = direct_loads();
    StepRun run;
    ASSERT_TRUE(run.start("plate\n0\n")) << run.s.error();
    EXPECT_EQ(run.s.window_title(run.mesh), "TELDRA");
    EXPECT_EQ(lit_pixels(run.step_row()), 0u) << "no mode named while the static post file is shown";
    ASSERT_TRUE(run.step("Prior", " The static post file is shown; Page Down shows mode 1 of 3\n"));
    ASSERT_TRUE(run.step("Next", " Showing mode 1 of 3\n"));
    EXPECT_EQ(run.s.read_file("qdview.dat"), direct[0].view_file);
    EXPECT_TRUE(run.capture({"v"}).screen == direct[0].screen);
    EXPECT_EQ(run.s.window_title(run.mesh), "TELDRA - mode 1 of 3");
    EXPECT_GT(lit_pixels(run.step_row()), 20u);
    run.s.key(run.mesh, "Escape");
    EXPECT_EQ(run.s.wait_exit(), 0);
}

// "t" animates the mode shown: stepped to while it runs, mode 2 swings, and
// stopped, it rests as mode 2's own animation stopped does.
TEST(StepKeys, AnAnimationGoesOnWithTheModeShown)
{
    std::string rested;
    {
        StepRun direct;
        ASSERT_TRUE(direct.start("plate\n2\n")) << direct.s.error();
        direct.s.key(direct.mesh, "t");
        std::this_thread::sleep_for(300ms);
        rested = direct.capture({"t", "v"}).screen;
        direct.s.key(direct.mesh, "Escape");
        ASSERT_EQ(direct.s.wait_exit(), 0);
    }
    ASSERT_FALSE(rested.empty());
    StepRun run;
    ASSERT_TRUE(run.start("plate\n1\n")) << run.s.error();
    run.s.key(run.mesh, "t");
    ASSERT_TRUE(run.step("Next", " Showing mode 2 of 3\n"));
    std::vector<std::vector<std::uint8_t>> frames;
    for (int k = 0; k < 6; ++k) {
        std::this_thread::sleep_for(130ms);
        std::vector<std::uint8_t> f = run.s.grab(run.mesh).rgb;
        if (std::find(frames.begin(), frames.end(), f) == frames.end()) frames.push_back(std::move(f));
    }
    EXPECT_GE(frames.size(), 3u) << "the mode shown moves";
    EXPECT_TRUE(run.capture({"t", "v"}).screen == rested);
    run.s.key(run.mesh, "Escape");
    EXPECT_EQ(run.s.wait_exit(), 0);
}

// An input file written anew between two steps (the same counts, another
// mesh: 3 x 12 elements in place of 12 x 3) is the mesh of the next step,
// drawn as a load of the new files draws it.
TEST(StepKeys, AnInputFileWrittenAnewIsTheMeshOfTheNextStep)
{
    PlateSpec longer = modal_spec();
    longer.nx = 3;
    longer.ny = 12;
    const auto replace_input = [&](e2e::Session& s) {
        return s.write_model(longer, "other") &&
               (std::filesystem::rename(s.path("other"), s.path("plate")), true);
    };
    std::string want;
    {
        StepRun direct;
        ASSERT_TRUE(direct.s.ok() && direct.s.write_model(modal_spec(), "plate") && replace_input(direct.s));
        ASSERT_TRUE(direct.start("plate\n2\n", false)) << direct.s.error();
        want = direct.capture({"b"}).screen;
        direct.s.key(direct.mesh, "Escape");
        ASSERT_EQ(direct.s.wait_exit(), 0);
    }
    StepRun run;
    ASSERT_TRUE(run.start("plate\n1\n")) << run.s.error();
    const shown first = run.capture({"b"});
    ASSERT_TRUE(replace_input(run.s));
    ASSERT_TRUE(run.step("Next", " Showing mode 2 of 3\n"));
    const shown stepped = run.capture({"v"});
    EXPECT_FALSE(stepped.screen == first.screen);
    EXPECT_TRUE(stepped.screen == want);
    run.s.key(run.mesh, "Escape");
    EXPECT_EQ(run.s.wait_exit(), 0);
}

// A mode file of another model (other counts) is refused before anything is
// read: the mode shown stays, with its picture and qdview.dat.
TEST(StepKeys, AModeFileOfAnotherModelIsRefusedAndTheModeShownStays)
{
    StepRun run;
    PlateSpec other = modal_spec();
    other.nx = 5;
    ASSERT_TRUE(run.s.ok() && run.s.write_model(other, "other")) << run.s.error();
    ASSERT_TRUE(run.start("plate\n2\n")) << run.s.error();
    std::filesystem::rename(run.s.path("other.mod-3.oqd"), run.s.path("plate.mod-3.oqd"));
    const shown before = run.capture();
    ASSERT_TRUE(run.step("Next", " mode 2 of 3 stays\n"));
    EXPECT_NE(run.s.output().find(" plate.mod-3.oqd: expected the counts of plate (36 elements, 52 nodes, 1 "
                                  "materials), found 15, 24, 1\n mode 2 of 3 stays\n"),
              std::string::npos)
        << run.s.output();
    EXPECT_EQ(run.s.window_title(run.mesh), "TELDRA - mode 2 of 3");
    const shown after = run.capture();
    EXPECT_TRUE(after.screen == before.screen);
    EXPECT_EQ(after.view_file, before.view_file);
    ASSERT_TRUE(run.step("Prior", " Showing mode 1 of 3\n"));
    run.s.key(run.mesh, "Escape");
    EXPECT_EQ(run.s.wait_exit(), 0);
}

namespace {

struct tool_result {
    int status = -1;
    std::string out, err;
};

// qdrender in the session's folder without a display.
tool_result qdrender(const e2e::Session& s, const std::string& args)
{
    const std::string out = s.path("qdrender.out"), err = s.path("qdrender.err");
    const std::string command = "cd '" + s.dir() + "' && env -u DISPLAY " + QDRENDER_BINARY + " " + args + " >'" +
                                out + "' 2>'" + err + "' </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, s.read_file("qdrender.out"), s.read_file("qdrender.err")};
}

// Rows and columns of the picture's mesh part (the first `side` columns)
// that hold anything but the grey background.
struct extent {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};
extent mesh_extent(const Image& img, int side)
{
    extent e;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < side; ++x)
            if (!e2e::near(img.at(x, y), Rgb{128, 128, 128}, 1)) {
                e.left = std::min(e.left, x), e.right = std::max(e.right, x);
                e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
            }
    return e;
}

}  // namespace

TEST(StepKeys, QdrenderStepIsTheModeAndAutoIsTheTenthOfTheSizeFramed)
{
    StepRun run;
    ASSERT_TRUE(run.start("plate\n2\n")) << run.s.error();
    const shown viewer = run.capture();
    run.s.key(run.mesh, "Escape");
    ASSERT_EQ(run.s.wait_exit(), 0);
    const e2e::Session& s = run.s;

    // --step 2 is mode 2: the viewer's very Screen.tga, as --mode 2 gives it.
    tool_result r = qdrender(s, "plate --step 2 --no-legend -o step.png");
    ASSERT_EQ(r.status, 0) << r.err;
    const Image step = e2e::read_png(s.path("step.png"));
    const Image screen = e2e::read_tga(s.path("Screen.tga"));
    ASSERT_EQ(step.width, 320);
    EXPECT_TRUE(step.rgb == screen.rgb) << "qdrender --step 2 differs from the viewer's mode 2";
    ASSERT_EQ(qdrender(s, "plate --mode 2 --no-legend -o mode.png").status, 0);
    EXPECT_EQ(s.read_file("step.png"), s.read_file("mode.png"));

    r = qdrender(s, "plate --step 4 -o x.png");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "qdrender: --step 4: plate has modes 1 to 3 (0 is the static post file); qdrender --help lists the options\n");

    // auto: the factor on the console, the same picture as that factor given.
    r = qdrender(s, "plate --step 2 --amplify auto --both -o auto.png");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string prefix = " Amplification ", suffix = ": the largest displacement is a tenth of the model's size\n";
    ASSERT_EQ(r.out.rfind(prefix, 0), 0u) << r.out;
    ASSERT_GT(r.out.size(), prefix.size() + suffix.size());
    ASSERT_EQ(r.out.substr(r.out.size() - suffix.size()), suffix) << r.out;
    const std::string factor = r.out.substr(prefix.size(), r.out.size() - prefix.size() - suffix.size());
    ASSERT_EQ(qdrender(s, "plate --step 2 --amplify " + factor + " --both -o given.png").status, 0);
    EXPECT_EQ(s.read_file("auto.png"), s.read_file("given.png"));
    // The legend names the factor: the strip above the component's name has text only then.
    ASSERT_EQ(qdrender(s, "plate --step 2 --both -o plain.png").status, 0);
    const Image with_note = e2e::read_png(s.path("auto.png")), plain = e2e::read_png(s.path("plain.png"));
    ASSERT_EQ(with_note.width, plain.width);
    std::size_t differ = 0;
    for (int y = 0; y < 25; ++y)
        for (int x = 320; x < plain.width; ++x) differ += with_note.at(x, y) == plain.at(x, y) ? 0 : 1;
    EXPECT_GT(differ, 30u) << "no Amplify note above the legend's title";

    // A large factor is framed: the whole deformed shape inside the picture,
    // filling a good part of it, where the start view of the shape at 1 cut it.
    for (const char* meshes : {"--after", "--both"}) {
        SCOPED_TRACE(meshes);
        ASSERT_EQ(qdrender(s, std::string("plate --step 1 --amplify 40 --no-legend ") + meshes + " -o big.png").status,
                  0);
        const extent e = mesh_extent(e2e::read_png(s.path("big.png")), 320);
        EXPECT_GT(e.left, 0);
        EXPECT_LT(e.right, 319);
        EXPECT_GT(e.top, 0);
        EXPECT_LT(e.bottom, 319);
        EXPECT_GT(e.right - e.left, 160);
    }
}
