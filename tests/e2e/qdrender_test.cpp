// qdrender run as a batch user runs it: no DISPLAY, a fresh folder, the PNG
// and the exit status checked. Its pictures are compared pixel for pixel with
// the viewer's own Screen.tga in the same view state.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lineplot/line_plot.h"
#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using e2e::Image;
using e2e::Rgb;
using e2e::read_png;

struct ToolRun {
    int status = -1;     // exit status; 128 + signal; -1 on timeout
    std::string output;  // standard output
    std::string errors;  // standard error
};

std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Runs qdrender in `dir` with DISPLAY unset and stdin empty, for at most `timeout`.
ToolRun qdrender(const std::string& dir, const std::vector<std::string>& args,
                 std::chrono::seconds timeout = std::chrono::seconds(60), const char* display = nullptr)
{
    ToolRun run;
    const std::string out = dir + "/../qdrender-out.txt", err = dir + "/../qdrender-err.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (display != nullptr) setenv("DISPLAY", display, 1);
        else unsetenv("DISPLAY");
        if (!std::freopen("/dev/null", "r", stdin) || !std::freopen(out.c_str(), "w", stdout) ||
            !std::freopen(err.c_str(), "w", stderr))
            _exit(126);
        std::vector<char*> argv{const_cast<char*>(QDRENDER_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(QDRENDER_BINARY, argv.data());
        _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = slurp(out);
    run.errors = slurp(err);
    fs::remove(out);
    fs::remove(err);
    return run;
}

// Files of a folder, sorted.
std::vector<std::string> listing(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh folder holding a generated model, removed at the end.
struct Folder {
    std::string root, dir;
    Folder()
    {
        char tmpl[] = "/tmp/qdrender-test-XXXXXX";
        root = mkdtemp(tmpl);
        dir = root + "/work";
        fs::create_directory(dir);
    }
    ~Folder() { fs::remove_all(root); }
    bool model(const PlateSpec& spec, const std::string& name) { return write_plate_model(spec, dir + "/" + name); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

PlateSpec beam_spec()
{
    PlateSpec spec;
    spec.nx = 12;
    spec.ny = 4;
    spec.materials = 3;
    spec.load = 20000.0;  // both meshes clearly apart
    return spec;
}

// Both programs on the one software driver, whatever the machine has.
void software_gl()
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
}

struct PixelCase {
    std::vector<std::string> keys;    // pressed in the viewer (on top of the earlier cases)
    std::string answer;               // console answer after the keys (prompts)
    std::vector<std::string> args;    // qdrender options for the same state
    const char* what;
};

}  // namespace

// The mesh window's pixels, state by state: what the keys show on screen,
// qdrender shows from its options.
TEST(Qdrender, PixelsEqualTheViewersScreenTga)
{
    software_gl();
    e2e::Session s;
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.write_model(beam_spec(), "beam"));
    Folder f;
    ASSERT_TRUE(f.model(beam_spec(), "beam"));
    ASSERT_TRUE(s.start()) << s.error();
    s.send("beam\n");
    const e2e::WindowId mesh = s.wait_for_window("TELDRA");
    ASSERT_NE(mesh, 0u);
    ASSERT_TRUE(s.wait_drawn(mesh));

    const std::vector<std::string> stress = {"--result", "stress-xx"};
    auto with = [&](std::vector<std::string> a, std::initializer_list<std::string> more) {
        a.insert(a.end(), more);
        return a;
    };
    const std::vector<PixelCase> cases = {
        {{}, "", {}, "start-up: strain xx bands on the deformed mesh"},
        {{"exclam"}, "", stress, "stress xx bands"},
        {{"C"}, "", with(stress, {"--contours"}), "contour lines"},
        {{"C", "l", "l"}, "", with(stress, {"--edges", "off"}), "no outlines"},
        {{"l", "b"}, "", with(stress, {"--both"}), "both meshes, the undeformed one plain"},
        // Lit before any marker: the viewer's markers leave their material behind in later lit frames.
        {{"r"}, "", with(stress, {"--both", "--lit"}), "lit"},
        {{"r", "d", "f"}, "", with(stress, {"--both", "--disp", "--forces"}), "markers on both meshes"},
        {{"w"}, "", with(stress, {"--both", "--disp", "--forces", "--outline"}), "outlines with markers"},
        {{"w", "x"}, "", with(stress, {"--both", "--disp", "--forces", "--axes"}), "axes"},
        {{"e"}, "17\n", with(stress, {"--both", "--axes", "--element", "17"}), "element highlight"},
        {{"n"}, "30\n", with(stress, {"--both", "--axes", "--node", "30"}), "node highlight"},
        {{"m"}, "1\n", with(stress, {"--both", "--axes", "--material", "1"}), "material highlight"},
        {{"a"}, "", with(stress, {"--before", "--axes", "--material", "1"}), "undeformed mesh only"},
    };
    int k = 0;
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(s.path("Screen.tga"));
        const std::size_t said = s.output().size();
        for (const std::string& key : c.keys) ASSERT_TRUE(s.key(mesh, key));
        if (!c.answer.empty()) {
            ASSERT_TRUE(s.wait_for_output("number?\n", std::chrono::seconds(10), said));
            s.send(c.answer);
        }
        ASSERT_TRUE(s.key(mesh, "y"));
        ASSERT_TRUE(s.wait_for_file("Screen.tga", 18 + 320 * 320 * 3));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Image screen = e2e::read_tga(s.path("Screen.tga"));
        ASSERT_FALSE(screen.empty());

        const std::string png = "state" + std::to_string(k++) + ".png";
        const ToolRun run = qdrender(f.dir, with(with(c.args, {"beam", "--no-legend"}), {"-o", png}));
        ASSERT_EQ(run.status, 0) << run.errors;
        const Image pic = read_png(f.path(png));
        ASSERT_EQ(pic.width, 320);
        ASSERT_EQ(pic.height, 320);
        EXPECT_GT(screen.distinct_colors(), 1u);
        EXPECT_TRUE(pic.rgb == screen.rgb) << "qdrender's picture differs from Screen.tga";
        if (pic.rgb != screen.rgb) {
            pic.save_ppm(s.path(png + ".ppm"));
            screen.save_ppm(s.path(png + ".screen.ppm"));
        }
        // Quiet and leaves no qdview.dat.
        EXPECT_EQ(run.output, "");
        EXPECT_FALSE(fs::exists(f.path("qdview.dat")));
    }

    // An edited qdview.dat: re-read by "h" in the viewer, given to qdrender by --view.
    {
        SCOPED_TRACE("band limits from an edited qdview.dat");
        std::string view = s.read_file("qdview.dat");
        const std::size_t at = view.find("strain xx");
        ASSERT_NE(at, std::string::npos);
        const std::size_t end = view.find('\n', at);
        std::string row = view.substr(at, end - at);
        row = row.substr(0, row.size() - 29) + " -1.000000e-03  1.000000e-03";
        view.replace(at, end - at, row);
        ASSERT_TRUE(s.write_file("qdview.dat", view));
        testsupport::write_file(f.path("edited.dat"), view);
        fs::remove(s.path("Screen.tga"));
        ASSERT_TRUE(s.keys(mesh, {"a", "1", "h", "y"}));
        ASSERT_TRUE(s.wait_for_file("Screen.tga", 18 + 320 * 320 * 3));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Image screen = e2e::read_tga(s.path("Screen.tga"));
        const ToolRun run = qdrender(f.dir, {"beam", "--both", "--axes", "--result", "strain-xx", "--view",
                                             "edited.dat", "--no-legend", "-o", "edited.png"});
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_TRUE(read_png(f.path("edited.png")).rgb == screen.rgb);
        EXPECT_EQ(run.output, "");
    }
    s.key(mesh, "Escape");
    EXPECT_EQ(s.wait_exit(), 0);
}

// A model without a post file: an input file alone, and modal data whose
// static post file is missing. qdrender says what the viewer says and draws
// its frames: the first one (undeformed mesh in band colours), and the one
// after a key, which makes the undeformed mesh plain for strain.
TEST(Qdrender, WithoutAPostFileDrawsWhatTheViewerDraws)
{
    software_gl();
    PlateSpec solo = beam_spec();
    solo.write_post = false;
    PlateSpec wave = beam_spec();
    wave.modes = 2;
    struct model_case {
        PlateSpec spec;
        const char* name;
        std::string typed;  // the viewer's answers
        const char* what;
    };
    const std::vector<model_case> models = {
        {solo, "solo", "solo\n", "an input file alone"},
        {wave, "wave", "wave\n0\n", "the static name of modal data"},
    };
    for (const model_case& m : models) {
        SCOPED_TRACE(m.what);
        e2e::Session s;
        ASSERT_TRUE(s.ok()) << s.error();
        ASSERT_TRUE(s.write_model(m.spec, m.name));
        Folder f;
        ASSERT_TRUE(f.model(m.spec, m.name));
        const std::string post = std::string(m.name) + ".oqd";
        fs::remove(s.path(post));
        fs::remove(f.path(post));
        ASSERT_TRUE(s.start()) << s.error();
        s.send(m.typed);
        const e2e::WindowId mesh = s.wait_for_window("TELDRA");
        ASSERT_NE(mesh, 0u) << s.output();
        ASSERT_TRUE(s.wait_drawn(mesh));
        char line[80];
        std::snprintf(line, sizeof line, "There is no post file %30s\n", post.c_str());
        EXPECT_NE(s.output().find(line), std::string::npos) << s.output();

        const Rgb blue{0, 0, 255}, magenta{255, 0, 255};
        struct frame_case {
            std::vector<std::string> args;  // for qdrender; the viewer's key before "y" is "x"
            Rgb mesh;
        };
        const std::vector<frame_case> frames = {{{}, blue}, {{"--axes"}, magenta}};
        for (const frame_case& c : frames) {
            SCOPED_TRACE(c.args.empty() ? "first frame" : "after a key");
            fs::remove(s.path("Screen.tga"));
            if (!c.args.empty()) {
                ASSERT_TRUE(s.key(mesh, "x"));
            }
            ASSERT_TRUE(s.key(mesh, "y"));
            ASSERT_TRUE(s.wait_for_file("Screen.tga", 18 + 320 * 320 * 3));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const Image screen = e2e::read_tga(s.path("Screen.tga"));
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {m.name, "--no-legend", "-o", "p.png"});
            const ToolRun run = qdrender(f.dir, args);
            ASSERT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(run.output, line);
            EXPECT_EQ(run.errors, "");
            const Image pic = read_png(f.path("p.png"));
            EXPECT_TRUE(pic.rgb == screen.rgb) << "qdrender's picture differs from Screen.tga";
            EXPECT_GT(pic.count(c.mesh), 320u * 320u / 10) << "the mesh is not in its colour";
        }
        s.key(mesh, "Escape");
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

// --line with -o alone: the line drawn on the picture, as it is with --csv.
TEST(Qdrender, LineAloneIsDrawnOnThePicture)
{
    software_gl();
    Folder f;
    ASSERT_TRUE(f.model(beam_spec(), "beam"));
    const std::vector<std::string> before = listing(f.dir);
    ToolRun run = qdrender(f.dir, {"beam", "--line", "1,1,9,4", "--no-legend", "-o", "line.png"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output + run.errors, "");
    std::vector<std::string> written = before;
    written.push_back("line.png");
    std::sort(written.begin(), written.end());
    EXPECT_EQ(listing(f.dir), written) << "only the picture";
    ASSERT_EQ(qdrender(f.dir, {"beam", "--line", "1,1,9,4", "--csv", "v.csv", "--no-legend", "-o", "csv.png"}).status,
              0);
    ASSERT_EQ(qdrender(f.dir, {"beam", "--no-legend", "-o", "plain.png"}).status, 0);
    const Image line = read_png(f.path("line.png")), plain = read_png(f.path("plain.png"));
    EXPECT_TRUE(line.rgb == read_png(f.path("csv.png")).rgb);
    const Rgb white{255, 255, 255};
    EXPECT_EQ(plain.count(white), 0u);
    EXPECT_GT(line.count(white), 200u) << "no white line on the picture";
}

// Tilted about x and y, the mesh's lines stay over its fills: every pixel of
// the outlines alone is an outline pixel of the filled picture, the node
// point is its whole 8 x 8 square, and the undeformed mesh covers the
// deformed one wherever it lies, as in the untilted view.
TEST(Qdrender, TiltedMeshKeepsItsLinesAndLayers)
{
    software_gl();
    Folder f;
    ASSERT_TRUE(f.model(beam_spec(), "beam"));
    const Rgb black{0, 0, 0}, grey{128, 128, 128}, yellow{255, 255, 0};
    auto picture = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"beam", "--no-legend", "-o", "p.png"});
        const ToolRun run = qdrender(f.dir, args);
        EXPECT_EQ(run.status, 0) << run.errors;
        return read_png(f.path("p.png"));
    };
    for (const char* turn : {"40,30,0", "0,60,0", "-70,0,20", "25,-50,10"}) {
        SCOPED_TRACE(turn);
        const std::vector<std::string> tilt = {"--rotate", turn, "--result", "stress-xx"};
        auto with = [&](std::initializer_list<std::string> more) {
            std::vector<std::string> a = tilt;
            a.insert(a.end(), more);
            return a;
        };
        const Image filled = picture(tilt), lines = picture(with({"--outline"}));
        ASSERT_EQ(filled.width, 320);
        std::size_t outline = 0, hidden = 0;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 320; ++x)
                if (lines.at(x, y) == black) {
                    ++outline;
                    hidden += filled.at(x, y) != black;
                }
        EXPECT_GT(outline, 1000u);
        EXPECT_EQ(hidden, 0u) << "of " << outline << " outline pixels";

        EXPECT_EQ(picture(with({"--node", "30"})).count(yellow), 64u);

        // No --amplify: a factor given frames both shapes, which --before alone would not.
        const Image both = picture(with({"--both"}));
        const Image before = picture(with({"--before"}));
        std::size_t undeformed = 0, covered = 0;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 320; ++x)
                if (before.at(x, y) != grey) {
                    ++undeformed;
                    covered += both.at(x, y) == before.at(x, y);
                }
        EXPECT_GT(undeformed, 5000u);
        EXPECT_EQ(covered, undeformed);
    }
}

namespace {

constexpr int legend_width = 170;  // the panel's scale area at scale 1: x 160 to 330

bool ink(const Image& img, int x, int y)
{
    const Rgb c = img.at(x, y);
    return c.r > 60 && c.r == c.g && c.g == c.b;  // white text blended over black
}

// Ink rows of the legend's text column between rows y0 and y1 (inclusive).
std::vector<int> ink_rows(const Image& img, int y0, int y1)
{
    std::vector<int> rows;
    for (int y = y0; y <= y1; ++y)
        for (int x = 320; x < 320 + 125; ++x)
            if (ink(img, x, y)) {
                rows.push_back(y);
                break;
            }
    return rows;
}

}  // namespace

// The colour scale beside the mesh: the panel's swatches and texts, in the
// panel's places, and the mesh beside it unchanged.
TEST(Qdrender, LegendShowsTheColourScaleBesideTheMesh)
{
    software_gl();
    Folder f;
    ASSERT_TRUE(f.model(beam_spec(), "beam"));
    ToolRun run = qdrender(f.dir, {"beam", "--result", "stress-xx", "-o", "with.png"});
    ASSERT_EQ(run.status, 0) << run.errors;
    run = qdrender(f.dir, {"beam", "--result", "stress-xx", "--no-legend", "-o", "without.png"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const Image with = read_png(f.path("with.png")), without = read_png(f.path("without.png"));
    ASSERT_EQ(with.width, 320 + legend_width);
    ASSERT_EQ(with.height, 320);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(with.at(x, y), without.at(x, y)) << x << "," << y;

    // Swatches 30 pixels square, band 0 (blue) lowest, touching, 18 rows above the bottom.
    const Rgb bands[8] = {{0, 0, 255},   {102, 204, 255}, {0, 255, 217}, {0, 255, 0},
                          {255, 255, 0}, {255, 179, 0},   {255, 138, 0}, {255, 0, 0}};
    for (int b = 0; b < 8; ++b) {
        const int top = 272 - 30 * b;  // rows top to top + 29
        for (int y : {top, top + 15, top + 29})
            for (int x : {450, 465, 479}) EXPECT_EQ(with.at(x, y), bands[b]) << "band " << b << " at " << x << "," << y;
        EXPECT_EQ(with.at(449, top + 15), (Rgb{0, 0, 0}));
        EXPECT_EQ(with.at(480, top + 15), (Rgb{0, 0, 0}));
    }
    EXPECT_EQ(with.at(465, 302), (Rgb{0, 0, 0}));  // below band 0
    EXPECT_EQ(with.at(465, 61), (Rgb{0, 0, 0}));   // above band 7

    // The title above the scale, then the nine boundary values: each one's
    // baseline 3 rows below the edge between two swatches, the odd labels blank.
    const std::vector<int> title = ink_rows(with, 25, 50);
    ASSERT_FALSE(title.empty());
    EXPECT_LE(title.back(), 45);
    EXPECT_GE(title.back(), 43);
    for (int j = 0; j <= 8; ++j) {
        const int edge = 62 + 30 * j;  // top edge of band 8 - j
        const std::vector<int> label = ink_rows(with, edge - 14, edge + 4);
        ASSERT_FALSE(label.empty()) << "label " << 2 * j;
        EXPECT_GE(label.back(), edge + 1) << "label " << 2 * j;
        EXPECT_LE(label.back(), edge + 3) << "label " << 2 * j;
        if (j < 8) {
            EXPECT_TRUE(ink_rows(with, edge + 5, edge + 17).empty()) << "label " << 2 * j + 1;
        }
    }
    // Text stays left of the swatches.
    for (int y = 0; y < 320; ++y)
        for (int x = 445; x < 450; ++x) EXPECT_FALSE(ink(with, x, y)) << x << "," << y;
}

// --result all: one picture per component from one load, each the picture of
// that --result alone.
TEST(Qdrender, ResultAllWritesOnePicturePerComponent)
{
    software_gl();
    Folder f;
    ASSERT_TRUE(f.model(beam_spec(), "beam"));
    const ToolRun all = qdrender(f.dir, {"beam", "--result", "all", "--echo", "-o", "pic.png"});
    ASSERT_EQ(all.status, 0) << all.errors;
    const ToolRun one = qdrender(f.dir, {"beam", "--echo", "-o", "one.png"});
    ASSERT_EQ(one.status, 0) << one.errors;
    // The echo of one load, once: the model is read once for all twelve pictures.
    EXPECT_NE(all.output.find("number of elements:"), std::string::npos);
    EXPECT_EQ(all.output, one.output);

    const char* names[] = {"strain-xx", "strain-yy", "strain-xy", "strain-I",  "strain-II", "stress-xx",
                           "stress-yy", "stress-xy", "stress-I",  "stress-II", "disp-x",    "disp-y"};
    std::vector<Image> pics;
    for (const char* n : names) {
        pics.push_back(read_png(f.path(std::string("pic-") + n + ".png")));
        EXPECT_EQ(pics.back().width, 320 + legend_width) << n;
    }
    for (int i : {0, 6, 11}) {
        const std::string single = std::string("single-") + names[i] + ".png";
        ASSERT_EQ(qdrender(f.dir, {"beam", "--result", names[i], "-o", single}).status, 0);
        EXPECT_TRUE(read_png(f.path(single)).rgb == pics[i].rgb) << names[i];
    }
    EXPECT_TRUE(read_png(f.path("one.png")).rgb == pics[0].rgb);  // strain xx is the start-up choice
    for (std::size_t i = 1; i < pics.size(); ++i) EXPECT_FALSE(pics[i].rgb == pics[i - 1].rgb) << names[i];
    EXPECT_FALSE(fs::exists(f.path("pic.png")));
}

// No X server is ever asked for: a DISPLAY naming none changes nothing.
TEST(Qdrender, NeedsNoXServer)
{
    software_gl();
    Folder f;
    ASSERT_TRUE(f.model(beam_spec(), "beam"));
    ASSERT_EQ(qdrender(f.dir, {"beam", "-o", "unset.png"}).status, 0);
    const ToolRun run = qdrender(f.dir, {"beam", "-o", "none.png"}, std::chrono::seconds(60), ":4711");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(read_png(f.path("none.png")).rgb == read_png(f.path("unset.png")).rgb);
}

// Modal data: --mode answers the mode question as the viewer's console would.
TEST(Qdrender, ModeChoosesThePostFileOfModalData)
{
    software_gl();
    Folder f;
    PlateSpec spec = beam_spec();
    spec.modes = 2;
    ASSERT_TRUE(f.model(spec, "wave"));
    auto picture = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"--no-legend", "-o", "p.png"});
        const ToolRun run = qdrender(f.dir, args);
        EXPECT_EQ(run.status, 0) << run.errors;
        return read_png(f.path("p.png")).rgb;
    };
    const auto mode2 = picture({"wave", "--mode", "2"});
    EXPECT_TRUE(picture({"wave.mod-2.oqd"}) == mode2);
    EXPECT_FALSE(picture({"wave", "--mode", "1"}) == mode2);
    EXPECT_TRUE(picture({"wave", "--mode", "0"}) == picture({"wave.oqd"}));
    EXPECT_TRUE(picture({"wave"}) == picture({"wave", "--mode", "0"}));
}

// Every error: its message, its exit status, and nothing left in the folder.
TEST(Qdrender, ErrorsSayWhatIsWrongAndLeaveNoFile)
{
    software_gl();
    Folder f;
    PlateSpec spec = beam_spec();
    ASSERT_TRUE(f.model(spec, "beam"));
    spec.modes = 2;
    ASSERT_TRUE(f.model(spec, "wave"));
    PlateSpec lone = beam_spec();
    lone.write_input = false;
    ASSERT_TRUE(f.model(lone, "lone"));  // a post file only
    PlateSpec solo = beam_spec();
    solo.write_post = false;
    ASSERT_TRUE(f.model(solo, "solo"));  // an input file only
    // A model whose input file has a word where a coordinate belongs.
    PlateSpec bad_spec = beam_spec();
    bad_spec.write_post = false;
    ASSERT_TRUE(f.model(bad_spec, "bad"));
    std::string bad = testsupport::read_file(f.path("bad"));
    const std::size_t nodes = bad.find("\n", bad.find("\n", bad.find("\n") + 1) + 1);
    bad.insert(nodes + 1, "abc ");
    testsupport::write_file(f.path("bad"), bad);
    const PlateModel m = build_plate(beam_spec());
    const std::vector<std::string> before = listing(f.dir);

    struct ErrorCase {
        std::vector<std::string> args;
        int status;
        std::string message;  // in standard error, or for the reader's lines in standard output
    };
    const std::string n = std::to_string(m.node_count), e = std::to_string(m.element_count);
    const std::vector<ErrorCase> cases = {
        {{"nosuch", "-o", "x.png"}, 1, "Can't find file                         nosuch"},
        {{"beam", "--result", "stress-zz", "-o", "x.png"}, 2,
         "qdrender: --result \"stress-zz\" is not a result; choose one of strain-xx strain-yy strain-xy strain-I "
         "strain-II stress-xx stress-yy stress-xy stress-I stress-II disp-x disp-y or all; qdrender --help lists the options\n"},
        {{"beam", "--size", "0x320", "-o", "x.png"}, 2,
         "qdrender: --size needs WIDTHxHEIGHT in pixels, each 1 or more (such as 640x480), not \"0x320\"; qdrender --help lists the options\n"},
        {{"beam", "--size", "99999x320", "-o", "x.png"}, 2, "qdrender: --size 99999x320: width and height must be 1 to "},
        {{"beam", "--mode", "1", "-o", "x.png"}, 2,
         "qdrender: --mode 1: beam is not the input file of modal data, so there is no mode to choose; qdrender --help lists the options\n"},
        {{"wave", "--mode", "3", "-o", "x.png"}, 2, "qdrender: --mode 3: wave has modes 1 to 2 (0 is the static post file); qdrender --help lists the options\n"},
        {{"wave", "--mode", "-1", "-o", "x.png"}, 2, "qdrender: --mode needs a whole number of 0 or more, not \"-1\"; qdrender --help lists the options\n"},
        {{"beam", "--node", n, "-o", "x.png"}, 2,
         "qdrender: --node " + n + ": beam has nodes 0 to " + std::to_string(m.node_count - 1) + "; qdrender --help lists the options\n"},
        {{"beam", "--element", e, "-o", "x.png"}, 2,
         "qdrender: --element " + e + ": beam has elements 0 to " + std::to_string(m.element_count - 1) + "; qdrender --help lists the options\n"},
        {{"beam", "--material", "3", "-o", "x.png"}, 2, "qdrender: --material 3: beam has materials 0 to 2; qdrender --help lists the options\n"},
        {{"beam", "-o", "beam/x.png"}, 1, "qdrender: cannot write beam/x.png: "},
        {{"beam"}, 2, "qdrender: no output file given: -o FILE; qdrender --help lists the options\n"},
        {{"beam", "--bogus", "-o", "x.png"}, 2, "qdrender: unknown option \"--bogus\"; qdrender --help lists the options\n"},
        {{"beam", "--zoom", "0", "-o", "x.png"}, 2, "qdrender: --zoom needs a magnification above 0, not \"0\"; qdrender --help lists the options\n"},
        {{"beam", "--view", "nosuch.dat", "-o", "x.png"}, 1, "qdrender: --view nosuch.dat: cannot read it\n"},
        {{"bad", "-o", "x.png"}, 1, "qdrender: bad could not be read (see above); no picture written\n"},
        {{"lone.oqd", "--both", "-o", "x.png"}, 2,
         "qdrender: --both: the undeformed mesh comes from the input file, and lone.oqd has none; qdrender --help lists the options\n"},
        {{"solo", "--after", "-o", "x.png"}, 2,
         "qdrender: --after: the deformed mesh comes from the post file, and solo has none; qdrender --help lists the options\n"},
        // A line beside the plate (x 0 to 10, y 0 to 5): no CSV, no plot, no picture.
        {{"beam", "--line", "-5,6,20,8", "--csv", "v.csv", "--plot", "p.png", "-o", "x.png"}, 1,
         "qdrender: --line -5,6,20,8: the line does not cross the deformed mesh of beam; no file written\n"},
        {{"beam", "--before", "--line", "11,0,11,5", "--csv", "v.csv"}, 1,
         "qdrender: --line 11,0,11,5: the line does not cross the undeformed mesh of beam; no file written\n"},
        {{"beam", "--line", "0,1,x,2", "--csv", "v.csv"}, 2,
         "qdrender: --line needs its two ends in model coordinates, X0,Y0,X1,Y1 (such as 0,2.5,10,2.5), not "
         "\"0,1,x,2\"; qdrender --help lists the options\n"},
        {{"beam", "--line", "0,1,5,2", "--points", "0", "--csv", "v.csv"}, 2,
         "qdrender: --points needs a whole number from 2 to 1000000, not \"0\"; qdrender --help lists the options\n"},
        {{"beam", "--csv", "v.csv"}, 2, "qdrender: --csv needs a line: --line X0,Y0,X1,Y1; qdrender --help lists the options\n"},
        {{"beam", "--line", "0,1,5,2", "--csv", "beam/v.csv"}, 1, "qdrender: cannot write beam/v.csv: "},
    };
    for (const ErrorCase& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const ToolRun run = qdrender(f.dir, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE((run.errors + run.output).find(c.message), std::string::npos) << run.errors << run.output;
        EXPECT_EQ(listing(f.dir), before);
    }
    // The reader's own line says where the bad word stands, echo or not.
    const ToolRun run = qdrender(f.dir, {"bad", "-o", "x.png"});
    EXPECT_EQ(run.output, "bad:4: expected a material number of 0 to 2, found \"abc\"\n Problems with qdreader \n");
}

// Values along a line of the generator's linear stretch: the CSV equals the
// field, and the plot puts its curve, axes and band lines where the values
// put them.
TEST(Qdrender, LineOfALinearFieldGivesItsValuesAndPlot)
{
    software_gl();
    Folder f;
    PlateSpec spec;
    spec.nx = 20, spec.ny = 8, spec.x0 = -3.0, spec.y0 = 1.0;  // x -3 .. 7, y 1 .. 6
    spec.linear_xx = true;
    ASSERT_TRUE(f.model(spec, "bar"));
    const ToolRun run = qdrender(f.dir, {"bar", "--before", "--result", "stress-xx", "--line", "-2.7,1.3,6.6,5.2",
                                         "--points", "57", "--csv", "v.csv", "--plot", "p.png"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");

    // strain xx = g s, stress xx = E g s with s = x - x0, g = 0.001 / length; the rest 0 but u.
    const double g = 0.001 / spec.length, strain_range = 0.001, stress_range = spec.youngs * 0.001;
    std::istringstream csv(testsupport::read_file(f.path("v.csv")));
    std::string row;
    std::getline(csv, row);
    EXPECT_EQ(row, "distance,x,y,element,strain_xx,strain_yy,strain_xy,strain_I,strain_II,"
                   "stress_xx,stress_yy,stress_xy,stress_I,stress_II,disp_x,disp_y");
    std::vector<double> distances, stresses;
    for (int i = 0; std::getline(csv, row); ++i) {
        std::vector<double> v;
        std::istringstream fields(row);
        std::string field;
        while (std::getline(fields, field, ',')) v.push_back(std::stod(field));
        ASSERT_EQ(v.size(), 16u) << row;
        // The field at the sample's own place (the CSV's x carries 9 digits only).
        const double t = i / 56.0, s = (1 - t) * -2.7 + t * 6.6 - spec.x0;
        EXPECT_NEAR(v[4], g * s, 1e-9 * strain_range) << row;
        // Nine digits of a value near the top of its range are coarser than 1e-9 of the range.
        const double stress = spec.youngs * g * s;
        EXPECT_NEAR(v[9], stress, 1e-9 * stress_range + 5e-9 * std::fabs(stress)) << row;
        for (int k : {5, 6, 8, 10, 11, 13, 15}) EXPECT_EQ(v[k], 0.0) << row;
        distances.push_back(v[0]);
        stresses.push_back(v[9]);
    }
    ASSERT_EQ(distances.size(), 57u);
    EXPECT_NEAR(distances.back(), std::hypot(9.3, 3.9), 1e-7);

    const Image plot = read_png(f.path("p.png"));
    ASSERT_EQ(plot.width, line_plot_width);
    ASSERT_EQ(plot.height, line_plot_height);
    // The band boundaries of stress xx: eighths of 0 .. E g L = 200.
    double bounds[9];
    for (int k = 0; k <= 8; ++k) bounds[k] = stress_range * k / 8;
    const line_plot p = layout_line_plot(distances, stresses, bounds, "", plot.width, plot.height);
    auto at = [&](double x, double y) { return plot.at(static_cast<int>(x), plot.height - 1 - static_cast<int>(y)); };
    const Rgb white{255, 255, 255};
    // The curve: a straight rise through every sample, white.
    ASSERT_EQ(p.curves.size(), 1u);
    for (std::size_t i = 2; i + 2 < p.curves[0].size(); i += 10)
        EXPECT_TRUE(e2e::near(at(p.curves[0][i], p.curves[0][i + 1]), white, 40)) << "sample " << i / 2;
    // Axes grey; band lines faint in their band colours, away from the curve.
    EXPECT_TRUE(e2e::near(at(p.left, 0.5 * (p.bottom + p.top)), Rgb{191, 191, 191}, 2));
    EXPECT_TRUE(e2e::near(at(0.5 * (p.left + p.right), p.bottom), Rgb{191, 191, 191}, 2));
    const Rgb red_line{115, 0, 0};  // boundary 8 in band 7's red at 45 %
    EXPECT_TRUE(e2e::near(at(p.left + 20, p.y_of(bounds[8])), red_line, 2));
    const Rgb blue_line{0, 0, 115};  // boundary 0 in band 0's blue
    EXPECT_TRUE(e2e::near(at(p.right - 20, p.y_of(bounds[0])), blue_line, 2));
    // Texts: the title on top, the tick labels beside the axes (light pixels in their boxes).
    auto light_in = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += plot.at(x, y).r > 160 && plot.at(x, y).g > 160;
        return n;
    };
    EXPECT_GT(light_in(150, 0, 490, 30), 100);                        // the title
    EXPECT_GT(light_in(0, 40, static_cast<int>(p.left) - 6, 360), 200);  // the value labels
    EXPECT_GT(light_in(80, plot.height - 48, 600, plot.height - 30), 100);  // the distance labels
    EXPECT_EQ(light_in(static_cast<int>(p.right) + 4, 40, plot.width, 300), 0);  // nothing right of the plot
}
