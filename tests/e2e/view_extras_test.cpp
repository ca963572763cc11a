// The outline modes ("l"), node picking by click, the animation ("t") and
// Screen.png ("Y"), driven through the real program as a user drives it.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using namespace std::chrono_literals;
using e2e::Rgb;
const Rgb grey{128, 128, 128};
const Rgb black{0, 0, 0};
const Rgb yellow{255, 255, 0};
using e2e::Image;
using e2e::Session;
using e2e::WindowId;

struct ViewRun {
    Session s;
    WindowId mesh = 0;

    bool start(const PlateSpec& spec, const std::string& answers, e2e::Millis timeout = 10s)
    {
        if (!s.ok() || !s.write_model(spec, "plate") || !s.start() || !s.send(answers)) return false;
        mesh = s.wait_for_window("TELDRA", timeout);
        return mesh && s.wait_drawn(mesh, timeout);
    }

    // Presses the keys, then "y", and returns the new Screen.tga's bytes.
    std::string capture_bytes(const std::vector<std::string>& keys = {}, e2e::Millis timeout = 10s)
    {
        std::filesystem::remove(s.path("Screen.tga"));
        for (const std::string& k : keys) s.key(mesh, k);
        s.key(mesh, "y");
        if (!s.wait_for_file("Screen.tga", 18 + 3 * 320 * 320, timeout)) return {};
        return s.read_file("Screen.tga");
    }
    Image capture(const std::vector<std::string>& keys = {})
    {
        if (capture_bytes(keys).empty()) return {};
        return e2e::read_tga(s.path("Screen.tga"));
    }
};

std::string show(Rgb c)
{
    std::string s = "(";
    for (int v : {c.r, c.g, c.b}) {
        s += std::to_string(v);
        s += ',';
    }
    s.back() = ')';
    return s;
}

// Centre of the yellow pixels, in window pixels from the top-left; false when there are none.
bool yellow_centre(const Image& img, double& x, double& y)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int r = 0; r < img.height; ++r)
        for (int c = 0; c < img.width; ++c)
            if (e2e::near(img.at(c, r), yellow, 1)) sx += c + 0.5, sy += r + 0.5, ++n;
    if (n == 0) return false;
    x = sx / n, y = sy / n;
    return true;
}

// ------------------------------------------------------------ outlines

TEST(ViewExtras, OutlineKeyShowsTheColoursOfA100000ElementModel)
{
    PlateSpec spec;
    spec.nx = 500, spec.ny = 200, spec.length = 50, spec.height = 20;
    ViewRun run;
    ASSERT_TRUE(run.start(spec, "plate\n", 120s)) << run.s.error();
    const std::string today = run.capture_bytes({}, 60s);
    ASSERT_FALSE(today.empty()) << run.s.error();
    const Image all = e2e::read_tga(run.s.path("Screen.tga"));
    std::size_t mesh = 0, dark = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 320; ++x)
            if (!e2e::near(all.at(x, y), grey, 1)) ++mesh, dark += e2e::near(all.at(x, y), black, 1);
    ASSERT_GT(mesh, 320u * 320u / 5);
    EXPECT_GT(dark, mesh * 9 / 10) << "the first mode is today's black square";

    const Image visible = run.capture({"l"});
    ASSERT_FALSE(visible.empty());
    std::size_t coloured = 0, dark_now = 0;
    std::set<int> hues;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 320; ++x) {
            if (e2e::near(all.at(x, y), grey, 1)) {
                EXPECT_TRUE(e2e::near(visible.at(x, y), grey, 1)) << x << "," << y;  // the background stays
                continue;
            }
            const Rgb c = visible.at(x, y);
            if (e2e::near(c, black, 20)) ++dark_now;
            else if (!e2e::near(c, grey, 1)) ++coloured, hues.insert(c.r / 64 * 16 + c.g / 64 * 4 + c.b / 64);
        }
    EXPECT_GT(coloured, mesh * 9 / 10);
    EXPECT_LT(dark_now, mesh / 100);
    EXPECT_GE(hues.size(), 5u) << "the bands from blue to red";

    // No element is 3 pixels wide: no outline at all, as in the third mode.
    const std::string auto_bytes = run.s.read_file("Screen.tga");
    EXPECT_EQ(run.capture_bytes({"l"}), auto_bytes);
    EXPECT_EQ(run.capture_bytes({"l"}), today) << "back in the first mode: today's picture byte for byte";
    run.s.key(run.mesh, "Escape");
    EXPECT_EQ(run.s.wait_exit(30s), 0);
}

// ---------------------------------------------------------------- picking

PlateSpec pick_spec()
{
    PlateSpec spec;
    spec.nx = 10, spec.ny = 5, spec.length = 10, spec.height = 5, spec.materials = 2;
    spec.load = 20000.0;  // a visible deflection
    return spec;
}

// The values a picked node's block must show, in its order: coordinates
// before, after, displacements, five stresses, five strains.
std::vector<double> node_values(const PlateSpec& spec, int n)
{
    const PlateModel m = build_plate(spec);
    const PlateResults r = plate_results(spec, 0);
    const double x = m.coords[2 * n], y = m.coords[2 * n + 1];
    const double ux = r.displacement[2 * n], uy = r.displacement[2 * n + 1];
    std::vector<double> v(16);
    const double moved[6] = {x, y, x + ux, y + uy, ux, uy};
    for (int k = 0; k < 6; ++k) v[k] = moved[k];
    for (int p = 0; p < 5; ++p) {
        v[6 + p] = r.stress[5 * n + p];
        v[11 + p] = r.strain[5 * n + p];
    }
    return v;
}

// Checks the block of node n at the start of `text`: its labelled lines and
// every value to the seven digits printed.
::testing::AssertionResult block_shows(const std::string& text, const PlateSpec& spec, int n)
{
    const std::string head = "\n Picked node " + std::to_string(n) + "\n";
    if (text.compare(0, head.size(), head) != 0) return ::testing::AssertionFailure() << "no block head in: " << text;
    const char* labels[] = {"   coordinates before  x ", "   coordinates after   x ", "   displacement        x ",
                            "   stress  xx ", "   strain  xx "};
    std::vector<double> seen;
    std::size_t at = head.size();
    for (const char* label : labels) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos || text.compare(at, std::strlen(label), label) != 0)
            return ::testing::AssertionFailure() << "line \"" << label << "\" missing in: " << text;
        std::string line = text.substr(at + std::strlen(label), end - at - std::strlen(label));
        for (const char* name : {" yy ", " xy ", " II ", " I ", " y "})
            for (std::size_t p; (p = line.find(name)) != std::string::npos;) {
                line[p] = ' ';
                line.erase(p + 1, std::strlen(name) - 1);
            }
        double v;
        for (std::istringstream in(line); in >> v;) seen.push_back(v);
        at = end + 1;
    }
    const std::vector<double> want = node_values(spec, n);
    if (seen.size() != want.size()) return ::testing::AssertionFailure() << seen.size() << " values in: " << text;
    for (std::size_t k = 0; k < want.size(); ++k)
        if (std::abs(seen[k] - want[k]) > 5e-7 * std::abs(want[k]) + 1e-300)
            return ::testing::AssertionFailure() << "value " << k << " is " << seen[k] << ", want " << want[k];
    return ::testing::AssertionSuccess();
}

struct PickRun : ViewRun {
    PlateSpec spec = pick_spec();

    // Where the program draws node n now: the yellow point of its node highlight.
    bool locate(int n, double& x, double& y)
    {
        if (!click_picks(3, 3, -1)) return false;  // no mark of an earlier pick in the way
        std::size_t from = s.output().size();
        s.key(mesh, "n");
        if (!s.wait_for_output("What is the desired node number?", 10s, from)) return false;
        s.send(std::to_string(n) + "\n");
        const Image img = capture();
        return !img.empty() && yellow_centre(img, x, y);
    }

    // Clicks at (x, y); true when the console then shows node n's block (n >= 0),
    // or nothing new (n < 0).
    ::testing::AssertionResult click_picks(double x, double y, int n)
    {
        s.wait_output_quiet(200ms);
        const std::size_t from = s.output().size();
        s.click(mesh, static_cast<int>(x), static_cast<int>(y));
        if (n >= 0) {
            if (!s.wait_for_output("strain  xx", 10s, from))
                return ::testing::AssertionFailure() << "no block of node " << n << " in: " << s.output().substr(from);
            s.wait_output_quiet(200ms);
            return block_shows(s.output().substr(from), spec, n);
        }
        s.wait_output_quiet(400ms);
        if (s.output().size() != from)
            return ::testing::AssertionFailure() << "unexpected output: " << s.output().substr(from);
        return ::testing::AssertionSuccess();
    }

    // The capture's yellow is one mark centred at (x, y).
    ::testing::AssertionResult marked_at(double x, double y)
    {
        const Image img = capture();
        double cx, cy;
        if (img.empty() || !yellow_centre(img, cx, cy)) return ::testing::AssertionFailure() << "no yellow mark";
        // The highlight's point that located the node loses part of its square to a
        // tilted mesh's depth, which moves its centre by up to 2 pixels.
        if (std::abs(cx - x) > 2.5 || std::abs(cy - y) > 2.5)
            return ::testing::AssertionFailure() << "mark at " << cx << "," << cy << ", node at " << x << "," << y;
        return ::testing::AssertionSuccess();
    }
};

// A model that ccx2qd converted: its JOB.ids beside the files names the
// CalculiX node of a picked node in the block's first line.
TEST(ViewExtras, ClickNamesTheCalculixNodeFromJobIds)
{
    PickRun run;
    std::string ids = "CalculiX ids of plate: viewer index, CalculiX id (- for a node added inside an element)\nnodes 66\n";
    for (int k = 0; k < 66; ++k) ids += std::to_string(k) + " " + (k == 10 ? std::string("4711") : std::to_string(100 + k)) + "\n";
    ASSERT_TRUE(run.s.write_file("plate.ids", ids + "elements 50\n"));
    ASSERT_TRUE(run.start(run.spec, "plate\n")) << run.s.error();
    double tx, ty;
    ASSERT_TRUE(run.locate(10, tx, ty));
    run.s.wait_output_quiet(200ms);
    const std::size_t from = run.s.output().size();
    run.s.click(run.mesh, static_cast<int>(tx), static_cast<int>(ty));
    ASSERT_TRUE(run.s.wait_for_output("strain  xx", 10s, from)) << run.s.output().substr(from);
    EXPECT_EQ(run.s.output().substr(from, 42), "\n Picked node 10 (CalculiX node 4711)\n   c") << run.s.output().substr(from);
    run.s.key(run.mesh, "Escape");
    EXPECT_EQ(run.s.wait_exit(), 0);
}

TEST(ViewExtras, ClicksPickNodesUnderEveryViewAndBackgroundClears)
{
    PickRun run;
    ASSERT_TRUE(run.start(run.spec, "plate\n")) << run.s.error();
    const Image start = run.capture();

    // The first pick keeps the start colouring: only the mark's square changes.
    const int tip = 10;  // lower right corner
    double tx, ty;
    {
        // Find the tip where the highlight draws it, then go back to strain xx.
        ASSERT_TRUE(run.locate(tip, tx, ty));
        run.s.key(run.mesh, "1");
        EXPECT_TRUE(run.click_picks(tx, ty, tip));
        const Image marked = run.capture();
        int changed = 0, far_changed = 0;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 320; ++x)
                if (marked.at(x, y) != start.at(x, y)) {
                    ++changed;
                    if (std::abs(x + 0.5 - tx) > 5 || std::abs(y + 0.5 - ty) > 5) ++far_changed;
                }
        EXPECT_GT(changed, 20);
        EXPECT_EQ(far_changed, 0) << "the colouring stays";
        EXPECT_TRUE(e2e::near(marked.at(int(tx), int(ty)), yellow, 1)) << show(marked.at(int(tx), int(ty)));
    }

    struct view_case {
        const char* what;
        std::function<void(PickRun&)> set;
        std::vector<int> nodes;
    };
    const view_case views[] = {
        {"perspective", [](PickRun&) {}, {0, 27, 39, 65}},
        {"perspective, turned by a right drag and amplified",
         [](PickRun& r) {
             r.s.drag(r.mesh, 160, 160, 190, 140, 3);
             r.s.keys(r.mesh, {"period", "period"});
         },
         {5, 40, 60}},
        {"orthographic, zoomed, turned by a left drag",
         [](PickRun& r) {
             r.s.keys(r.mesh, {"p", "i"});
             r.s.drag(r.mesh, 160, 160, 130, 165, 1);
         },
         {3, 38, 61}},
        {"undeformed mesh only, orthographic, tilted",
         [](PickRun& r) {
             r.s.keys(r.mesh, {"a", "b"});
             r.s.drag(r.mesh, 160, 160, 150, 190, 3);
         },
         {0, 33, 65}},
    };
    for (const view_case& v : views) {
        SCOPED_TRACE(v.what);
        v.set(run);
        std::vector<std::pair<double, double>> at;
        for (int n : v.nodes) {
            double x, y;
            ASSERT_TRUE(run.locate(n, x, y)) << "node " << n;
            at.emplace_back(x, y);
        }
        // Material 0 red, material 1 blue: nothing yellow but the mark.
        const std::size_t from = run.s.output().size();
        run.s.key(run.mesh, "m");
        ASSERT_TRUE(run.s.wait_for_output("What is the desired material number?", 10s, from));
        run.s.send("0\n");
        for (std::size_t k = 0; k < v.nodes.size(); ++k) {
            SCOPED_TRACE("node " + std::to_string(v.nodes[k]));
            // Within a few pixels of the point, not on it: the nearest node still wins.
            EXPECT_TRUE(run.click_picks(at[k].first + 2, at[k].second - 1, v.nodes[k]));
            EXPECT_TRUE(run.marked_at(at[k].first, at[k].second));
        }
        if (&v == &views[0]) {
            // The centre of the element between nodes 27 and 39 is farther than 10 pixels
            // from every node: the click changes nothing, the mark of node 65 stays.
            EXPECT_TRUE(run.click_picks((at[1].first + at[2].first) / 2, (at[1].second + at[2].second) / 2, -1));
            EXPECT_TRUE(run.marked_at(at[3].first, at[3].second));
        }
    }

    // A click on empty background clears the mark and prints nothing.
    EXPECT_TRUE(run.click_picks(3, 3, -1));
    double x, y;
    const Image cleared = run.capture();
    EXPECT_FALSE(yellow_centre(cleared, x, y));

    // A left drag still turns the model and picks nothing.
    const std::size_t from = run.s.output().size();
    run.s.drag(run.mesh, 160, 160, 200, 160, 1);
    const Image turned = run.capture();
    EXPECT_NE(turned.rgb, cleared.rgb);
    EXPECT_EQ(run.s.output().find("Picked node", from), std::string::npos);
    run.s.key(run.mesh, "Escape");
    EXPECT_EQ(run.s.wait_exit(), 0);
}

// -------------------------------------------------------------- animation

TEST(ViewExtras, AnimationMovesTheMeshUntilTheSecondT)
{
    struct animation_case {
        const char* what;
        int modes;
        std::string answers;
    };
    const animation_case cases[] = {{"static post file", 0, "plate\n"}, {"mode 1", 1, "plate\n1\n"}};
    for (const animation_case& c : cases) {
        SCOPED_TRACE(c.what);
        PlateSpec spec = pick_spec();
        spec.modes = c.modes;
        ViewRun run;
        ASSERT_TRUE(run.start(spec, c.answers)) << run.s.error();
        const Image still = run.s.grab(run.mesh);
        ASSERT_FALSE(still.empty());

        run.s.key(run.mesh, "t");
        std::vector<std::vector<std::uint8_t>> distinct;  // the frames seen, each once
        for (int k = 0; k < 8; ++k) {
            std::this_thread::sleep_for(130ms);
            std::vector<std::uint8_t> frame = run.s.grab(run.mesh).rgb;
            if (std::find(distinct.begin(), distinct.end(), frame) == distinct.end()) distinct.push_back(std::move(frame));
        }
        EXPECT_GE(distinct.size(), 4u) << "frames differ over time";

        // Keys work while it runs: "x" switches the axes on, "y" saves a frame.
        const Image shot = run.capture({"x"});
        ASSERT_FALSE(shot.empty());
        EXPECT_GT(shot.distinct_colors(), 3u);

        run.s.key(run.mesh, "t");
        ASSERT_TRUE(run.s.wait_drawn(run.mesh, 10s, 500ms));
        const Image stopped = run.s.grab(run.mesh);
        std::this_thread::sleep_for(400ms);
        EXPECT_EQ(run.s.grab(run.mesh).rgb, stopped.rgb) << "no motion after the second t";
        if (c.modes == 0) {
            // Back at the amplification: the start picture once the axes are off. (A mode's
            // rebuilt shape differs from its file's at the clamped edge, whose prescribed
            // values come from the input file, so only the static case can compare.)
            run.s.key(run.mesh, "x");
            ASSERT_TRUE(run.s.wait_changed(run.mesh, stopped));
            EXPECT_EQ(run.s.grab(run.mesh).rgb, still.rgb);
        }
        run.s.key(run.mesh, "Escape");
        EXPECT_EQ(run.s.wait_exit(), 0);
    }
}

// -------------------------------------------------------------------- PNG

TEST(ViewExtras, ShiftYSavesThePixelsOfScreenTgaAsPng)
{
    ViewRun run;
    ASSERT_TRUE(run.start(pick_spec(), "plate\n")) << run.s.error();
    run.s.resize(run.mesh, 322, 241);
    ASSERT_TRUE(run.s.wait_drawn(run.mesh));
    run.s.keys(run.mesh, {"exclam", "x", "y", "Y"});
    ASSERT_TRUE(run.s.wait_for_file("Screen.tga", 18 + 3 * 320 * 240));
    ASSERT_TRUE(run.s.wait_for_file("Screen.png"));
    const Image tga = e2e::read_tga(run.s.path("Screen.tga"));
    ASSERT_EQ(tga.width, 320);
    ASSERT_EQ(tga.height, 240);

    const std::string bytes = run.s.read_file("Screen.png");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) << image.message;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 240u);
    EXPECT_EQ(rgb, tga.rgb) << "the same pixels, top row first";

    // Written through a temporary file that is gone once the PNG is in place.
    for (const auto& entry : std::filesystem::directory_iterator(run.s.dir())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "Screen.png" || name.find("Screen.png") == std::string::npos) << name;
    }
    run.s.key(run.mesh, "Escape");
    EXPECT_EQ(run.s.wait_exit(), 0);
}

}  // namespace
