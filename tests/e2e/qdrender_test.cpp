// qdrender run as a batch user runs it: no DISPLAY, a fresh folder, the PNG
// and the exit status checked. Its pictures are compared pixel for pixel with
// the viewer's own Screen.tga in the same view state.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;
using e2e::Image;
using e2e::Rgb;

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
                 std::chrono::seconds timeout = std::chrono::seconds(60))
{
    ToolRun run;
    const std::string out = dir + "/../qdrender-out.txt", err = dir + "/../qdrender-err.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        unsetenv("DISPLAY");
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

Image read_png(const std::string& path)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    Image out;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return out;
    img.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, out.rgb.data(), 0, nullptr)) return Image{};
    out.width = static_cast<int>(img.width);
    out.height = static_cast<int>(img.height);
    return out;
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
        {{"b"}, "", with(stress, {"--both"}), "both meshes, the undeformed one plain"},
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
        for (const std::string& key : c.keys) ASSERT_TRUE(s.key(mesh, key));
        if (!c.answer.empty()) {
            ASSERT_TRUE(s.wait_for_output("number?\n", std::chrono::seconds(10)));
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
    s.key(mesh, "Escape");
    EXPECT_EQ(s.wait_exit(), 0);
}
