// A qdview.dat that cannot be used, in the running viewer ("h") and in
// qdrender (--view): one line with the file, the line and what was expected;
// the viewer keeps its view, qdrender writes nothing and ends with status 1.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/plate_view.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;

PlateSpec plate_spec()
{
    PlateSpec spec;
    spec.nx = 8, spec.ny = 4;
    return spec;
}

// qdview.dat texts that cannot be used, made from a good one, and the line each gives.
struct unusable_view {
    const char* what;
    std::string text;
    std::string said;  // for the file name "qdview.dat"
};

std::vector<unusable_view> unusable_views(const std::string& good)
{
    const std::size_t box = good.find("Orthographic");
    return {
        {"garbage", "this is\nnot a view file\nat all, it is words\n",
         "qdview.dat:3: expected the node of the minimum of displacement Ux (a whole number), found \"it\""},
        {"empty", "", "qdview.dat:1: expected the displacement Ux row, found the end of the file"},
        {"cut short in the box", good.substr(0, good.find('\n', box) + 30),
         "qdview.dat:21: expected the top of the orthographic box (a number), found the end of the file"},
    };
}

TEST(ViewFileE2E, KeyHKeepsTheViewOfAFileItCannotUse)
{
    MeshRun run;
    ASSERT_TRUE(run.start({{plate_spec(), "plate"}}, "plate")) << run.s.error() << run.s.output();
    const std::string good = run.s.read_file("qdview.dat");
    // Orthographic and zoomed in, stress xx: "h" would load a box from the file at once.
    const Image shown = run.capture({"exclam", "p", "i"});
    ASSERT_FALSE(shown.empty());
    for (const unusable_view& c : unusable_views(good)) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(run.s.write_file("qdview.dat", c.text));
        const std::size_t from = run.s.output().size();
        ASSERT_TRUE(run.s.key(run.mesh, "h"));
        const std::string said = c.said + "; the view parameters in effect are kept\n";
        ASSERT_TRUE(run.s.wait_for_output(said, 10s, from)) << run.s.output().substr(from);
        const Image after = run.capture();
        ASSERT_FALSE(after.empty());
        EXPECT_TRUE(after.rgb == shown.rgb) << "the picture changed";
        EXPECT_EQ(run.s.output().substr(from), said);
    }
    // A good file is taken as ever: the written one, with other stress xx limits.
    std::string edited = good;
    const std::size_t at = edited.find("stress xx");
    const std::size_t end = edited.find('\n', at);
    edited.replace(at, end - at, edited.substr(at, end - at - 29) + "  0.000000e+00  1.000000e-06");
    ASSERT_TRUE(run.s.write_file("qdview.dat", edited));
    const std::size_t from = run.s.output().size();
    ASSERT_TRUE(run.s.key(run.mesh, "h"));
    ASSERT_TRUE(run.s.wait_for_output("Amplification size\n ", 10s, from));
    const Image reread = run.capture();
    EXPECT_FALSE(reread.rgb == shown.rgb);
    EXPECT_EQ(run.s.output().find("the view parameters in effect are kept", from), std::string::npos);
    ASSERT_TRUE(run.s.key(run.mesh, "Escape"));
    EXPECT_EQ(run.s.wait_exit(), 0);
}

std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// qdrender in `dir` without a display, on the software renderer: its status,
// standard output and standard error.
struct tool_run {
    int status = -1;
    std::string out, err;
};

tool_run qdrender_in(const std::string& dir, const std::string& args)
{
    const std::string out = dir + "/../qdrender-out.txt", err = dir + "/../qdrender-err.txt";
    const std::string line = "cd '" + dir + "' && env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe timeout 60 " +
                             QDRENDER_BINARY + " " + args + " </dev/null >" + out + " 2>" + err;
    const int status = std::system(line.c_str());
    tool_run r{WIFEXITED(status) ? WEXITSTATUS(status) : 128, slurp(out), slurp(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

// The same files given to qdrender by --view: the line on standard error,
// status 1 and no picture; the good file still gives one.
TEST(ViewFileE2E, QdrenderRefusesAViewFileItCannotUse)
{
    MeshRun run;
    ASSERT_TRUE(run.start({{plate_spec(), "plate"}}, "plate")) << run.s.error() << run.s.output();
    const std::string good = run.s.read_file("qdview.dat");
    ASSERT_TRUE(run.s.key(run.mesh, "Escape"));
    ASSERT_EQ(run.s.wait_exit(), 0);
    const std::string dir = run.s.dir();
    ASSERT_TRUE(run.s.write_file("edit.dat", good));
    tool_run r = qdrender_in(dir, "plate --view edit.dat -o good.png");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(run.s.file_exists("good.png"));

    for (const unusable_view& c : unusable_views(good)) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(run.s.write_file("edit.dat", c.text));
        r = qdrender_in(dir, "plate --view edit.dat -o pic.png");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "qdrender: edit.dat" + c.said.substr(std::string("qdview.dat").size()) +
                             "; no picture written\n");
        EXPECT_FALSE(run.s.file_exists("pic.png"));
    }
}

}  // namespace
