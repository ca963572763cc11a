// The mesh window driven as a user drives it: keys, arrow keys, drags, the
// pop-up menu and the console prompts, checked on Screen.tga captures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/plate_view.h"

namespace {

using namespace e2e;

// Element (i, j) and node (i, j) of a plate spec: rows of nx elements, nx + 1 nodes.
int elem(const PlateSpec& s, int i, int j) { return j * s.nx + i; }
int node(const PlateSpec& s, int i, int j) { return j * (s.nx + 1) + i; }

PlateSpec plate_spec()
{
    PlateSpec spec;
    spec.nx = 20;  // narrow columns: the tip column's corners share their Uy band
    spec.ny = 5;
    spec.length = 10.0;
    spec.height = 5.0;
    spec.materials = 2;
    spec.load = 20000.0;  // a tip deflection of about three units: both meshes apart
    return spec;
}

}  // namespace

// Colour codes, both meshes, outlines, highlights and the node prompt answers.
TEST(MeshInput, ColoursHighlightsAndPrompts)
{
    const Model m(plate_spec());
    MeshRun run;
    ASSERT_TRUE(run.start({{m.spec, "plate"}}, "plate")) << run.s.error() << run.s.output();
    const View v = start_view(m);

    // The first capture: header byte for byte, grey background, strain xx bands.
    Image img = run.capture();
    ASSERT_FALSE(img.empty()) << run.s.error();
    const std::string file = run.s.read_file("Screen.tga");
    const std::string header("\0\0\2\0\0\0\0\0\0\0\0\0\x40\x01\x40\x01\x18\0", 18);
    EXPECT_EQ(file.substr(0, 18), header);
    EXPECT_TRUE(colour_at(img, {0, 0}, grey, 1));
    EXPECT_TRUE(colour_at(img, {319, 319}, grey, 1));
    struct code_case {
        const char* key;
        std::vector<int> bands;
        const char* what;
    };
    const std::vector<code_case> codes = {
        {nullptr, node_bands(m.res.strain, 5, 0), "strain xx"},
        {"exclam", node_bands(m.res.stress, 5, 0), "stress xx"},
        {"minus", node_bands(m.res.displacement, 2, 1), "displacement y"},
    };
    for (const code_case& c : codes) {
        if (c.key) img = run.capture({c.key});
        ASSERT_FALSE(img.empty()) << c.what;
        const int e = uniform_element(m, v, m.after, c.bands);
        ASSERT_GE(e, 0) << c.what;
        const int band = c.bands[m.mesh.connectivity[4 * e]];
        EXPECT_TRUE(colour_at(img, centre_of(m, v, m.after, e), band_rgb[band])) << c.what << " element " << e;
    }

    // Both meshes under a post file: the undeformed one plain magenta on top,
    // the deformed one keeps its bands where it leaves the undeformed plate.
    const std::vector<int> uy = codes[2].bands;
    img = run.capture({"b"});
    EXPECT_TRUE(colour_at(img, centre_of(m, v, m.mesh.coords, 0), band_rgb[8])) << "undeformed element 0";
    EXPECT_TRUE(colour_at(img, centre_of(m, v, m.mesh.coords, m.mesh.element_count - 1), band_rgb[8]));
    const int below = uniform_element(m, v, m.after, uy, [&](int e) {
        double y = -1e20;
        for (int j = 0; j < 4; ++j) y = std::max(y, m.after[2 * m.mesh.connectivity[4 * e + j] + 1]);
        return y < -0.3;  // wholly below the undeformed plate
    });
    ASSERT_GE(below, 0);
    EXPECT_TRUE(colour_at(img, centre_of(m, v, m.after, below), band_rgb[uy[m.mesh.connectivity[4 * below]]]));

    // Outlines only: no fill, blue outlines on the undeformed mesh.
    img = run.capture({"w"});
    EXPECT_TRUE(colour_at(img, centre_of(m, v, m.mesh.coords, elem(m.spec, 5, 2)), grey, 1));
    EXPECT_TRUE(colour_at(img, centre_of(m, v, m.after, below), grey, 1));
    const Pixel edge = project(v, 5.0, 2.5);  // a node inside the undeformed plate
    EXPECT_TRUE(colour_near(img, edge, outline_blue));
    img = run.capture({"w", "b"});  // filled again, deformed mesh only
    EXPECT_TRUE(colour_at(img, centre_of(m, v, m.mesh.coords, 0), band_rgb[uy[0]]))
        << "code 20 filled again, element 0 barely moves";

    // Element highlight: element 3 red, the others blue.
    std::size_t from = run.s.output().size();
    run.s.send("3\n");
    img = run.capture({"e"});
    EXPECT_TRUE(run.s.wait_for_output(element_question, std::chrono::seconds(5), from));
    EXPECT_TRUE(colour_at(img, centre_of(m, v, m.after, 3), band_rgb[7]));
    EXPECT_TRUE(colour_at(img, centre_of(m, v, m.after, 4), band_rgb[0]));
    // Material highlight: material 1 holds the right half of the columns.
    run.s.send("1\n");
    img = run.capture({"m"});
    EXPECT_TRUE(colour_at(img, centre_of(m, v, m.after, elem(m.spec, 15, 1)), band_rgb[7]));
    EXPECT_TRUE(colour_at(img, centre_of(m, v, m.after, elem(m.spec, 4, 1)), band_rgb[0]));

    // Node prompt: above the limit selects 0, a word keeps the choice, a
    // negative number selects 0; the yellow point marks the chosen node.
    struct answer {
        std::string typed;
        int node;
    };
    const int middle = node(m.spec, 10, 3);
    for (const answer& a : {answer{"999\n", 0}, answer{std::to_string(middle) + "\n", middle},
                            answer{"forty\n", middle}, answer{"-5\n", 0}}) {
        from = run.s.output().size();
        run.s.send(a.typed);
        img = run.capture({"n"});
        EXPECT_TRUE(run.s.wait_for_output(node_question, std::chrono::seconds(5), from)) << a.typed;
        EXPECT_TRUE(colour_at(img, node_pixel(v, m.after, a.node), yellow)) << "typed " << a.typed;
        const int other = a.node == 0 ? middle : 0;
        EXPECT_FALSE(colour_at(img, node_pixel(v, m.after, other), yellow)) << "typed " << a.typed;
        EXPECT_TRUE(colour_at(img, centre_of(m, v, m.after, elem(m.spec, 15, 1)), band_rgb[0])) << "all blue";
    }

    run.s.key(run.mesh, "q");
    EXPECT_EQ(run.s.wait_exit(), 1);
}

// Projection and framing keys, amplification, arrows, drags, axes, lit mode,
// and the menu: a prompt entry, "Re-Param" against "h", and "Quit".
TEST(MeshInput, ViewKeysDragsAndMenu)
{
    const Model m(plate_spec());
    MeshRun run;
    ASSERT_TRUE(run.start({{m.spec, "plate"}}, "plate")) << run.s.error() << run.s.output();
    const View v = start_view(m);
    const std::vector<int> exx = node_bands(m.res.strain, 5, 0);

    const Image base = run.capture();
    ASSERT_FALSE(base.empty()) << run.s.error();
    // Checks that the strain xx colours sit where view w puts coords.
    auto framed = [&](const Image& img, const View& w, const std::vector<double>& coords, const char* what) {
        const int e = uniform_element(m, w, coords, exx);
        ASSERT_GE(e, 0) << what;
        EXPECT_TRUE(colour_at(img, centre_of(m, w, coords, e), band_rgb[exx[m.mesh.connectivity[4 * e]]]))
            << what << ", element " << e;
        // The black outline of the clamped and of the loaded edge, to the pixel.
        for (int i : {0, m.spec.nx}) {
            const int a = node(m.spec, i, 2), b = node(m.spec, i, 3);
            const Pixel edge = project(w, 0.5 * (coords[2 * a] + coords[2 * b]), 0.5 * (coords[2 * a + 1] + coords[2 * b + 1]));
            EXPECT_TRUE(colour_near(img, edge, black, 1)) << what << ", edge at column " << i;
        }
    };
    framed(base, v, m.after, "start");

    // Orthographic: the box of the model, centred at 0, 0.
    View ortho = v;
    ortho.perspective = false;
    ortho.pos_x = ortho.pos_y = 0.0;
    const Image flat = run.capture({"p"});
    framed(flat, ortho, m.after, "orthographic");
    EXPECT_NE(flat.rgb, base.rgb);
    // Zoom in: the box shrinks by 0.9 on every side.
    View zoomed = ortho;
    zoomed.left *= 0.9, zoomed.right *= 0.9, zoomed.bottom *= 0.9, zoomed.top *= 0.9;
    framed(run.capture({"i"}), zoomed, m.after, "orthographic zoom");
    // Reset, then back to perspective: the same pictures as before.
    EXPECT_EQ(run.capture({"v"}).rgb, flat.rgb);
    EXPECT_EQ(run.capture({"p"}).rgb, base.rgb);
    // Perspective zoom moves the model closer by step_z.
    View closer = v;
    closer.pos_z += m.step_z;
    framed(run.capture({"i"}), closer, m.after, "perspective zoom");
    EXPECT_EQ(run.capture({"o"}).rgb, base.rgb);

    // Amplification: "." adds amplify_size above 1, "," takes it off again.
    framed(run.capture({"period"}), v, m.amplified(1.0 + m.amplify_size), "amplified");
    EXPECT_EQ(run.capture({"comma"}).rgb, base.rgb);
    framed(run.capture({"comma"}), v, m.amplified(0.9), "factor 0.9");
    EXPECT_EQ(run.capture({"period"}).rgb, base.rgb);

    // Arrow keys move by the step sizes.
    View moved = v;
    moved.pos_x -= m.step_x;
    moved.pos_y += m.step_y;
    framed(run.capture({"Left", "Up"}), moved, m.after, "arrows");
    EXPECT_EQ(run.capture({"Right", "Down"}).rgb, base.rgb);

    // Middle drag: 0.01 model units per pixel, the model follows the pointer.
    ASSERT_TRUE(run.s.drag(run.mesh, 100, 100, 140, 130, 2));
    View dragged = v;
    dragged.pos_x = static_cast<float>(v.pos_x) + 0.4;
    dragged.pos_y = static_cast<float>(v.pos_y) - 0.3;
    framed(run.capture(), dragged, m.after, "middle drag");
    // Left drag: down brings the model closer.
    run.capture({"v"});
    ASSERT_TRUE(run.s.drag(run.mesh, 100, 100, 100, 200, 1));
    View near = v;
    near.pos_z = static_cast<float>(v.pos_z) + 1.0;
    framed(run.capture(), near, m.after, "left drag");
    // A right drag that returns to its start, with a left press in between
    // that must be ignored, restores the picture.
    run.capture({"v"});
    ASSERT_TRUE(run.s.mouse_move(run.mesh, 100, 100) && run.s.mouse_down(3));
    ASSERT_TRUE(run.s.mouse_move(run.mesh, 180, 160) && run.s.mouse_move(run.mesh, 220, 200));
    ASSERT_TRUE(run.s.mouse_down(1));
    ASSERT_TRUE(run.s.mouse_move(run.mesh, 150, 120) && run.s.mouse_move(run.mesh, 100, 100));
    ASSERT_TRUE(run.s.mouse_up(1) && run.s.mouse_up(3));
    EXPECT_EQ(run.capture().rgb, base.rgb);
    // A right drag that stays away turns the model.
    ASSERT_TRUE(run.s.drag(run.mesh, 100, 100, 160, 100, 3));
    EXPECT_NE(run.capture().rgb, base.rgb);
    EXPECT_EQ(run.capture({"c"}).rgb, base.rgb);

    // Axes: white x axis left of the plate, grey y axis below it.
    const Image axes = run.capture({"x"});
    EXPECT_TRUE(colour_near(axes, project(v, -0.6, 0.0), white));
    EXPECT_TRUE(colour_near(axes, project(v, 0.0, -2.5), Rgb{191, 191, 191}));
    EXPECT_EQ(run.capture({"x"}).rgb, base.rgb);

    // Lit mode: one shaded colour for every element, no result colours.
    const Image lit = run.capture({"r"});
    const Pixel low = centre_of(m, v, m.after, elem(m.spec, 0, 0)), high = centre_of(m, v, m.after, elem(m.spec, 0, 4));
    ASSERT_NE(exx[m.mesh.connectivity[0]], exx[m.mesh.connectivity[4 * elem(m.spec, 0, 4) + 2]]);
    EXPECT_EQ(lit.at(low.col, low.row), lit.at(high.col, high.row));
    EXPECT_FALSE(colour_at(lit, low, base.at(low.col, low.row), 8));
    EXPECT_FALSE(colour_at(lit, low, grey, 8));
    EXPECT_EQ(run.capture({"r"}).rgb, base.rgb);

    // Menu "Jump ele": the element prompt on the console, element 2 red.
    std::size_t from = run.s.output().size();
    ASSERT_TRUE(run.menu(2));
    ASSERT_TRUE(run.s.wait_for_output(element_question, std::chrono::seconds(5), from)) << run.s.output();
    run.s.send("2\n");
    Image img = run.capture();
    EXPECT_TRUE(colour_at(img, centre_of(m, v, m.after, 2), band_rgb[7]));
    EXPECT_TRUE(colour_at(img, centre_of(m, v, m.after, 3), band_rgb[0]));

    // A new orthographic box in qdview.dat: "Re-Param" takes it in but keeps
    // the projection until the next reshape; "h" applies it at once.
    run.capture({"1", "p"});
    std::string dat = run.s.read_file("qdview.dat");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < dat.size();) {
        const std::size_t end = dat.find('\n', at);
        lines.push_back(dat.substr(at, end - at));
        at = end == std::string::npos ? dat.size() : end + 1;
    }
    ASSERT_GE(lines.size(), 27u) << dat;
    View box = ortho;
    box.left = -1.0, box.right = 13.0, box.bottom = -5.0, box.top = 9.0;
    char row[200];
    std::snprintf(row, sizeof row, " %14.6e %14.6e %14.6e %14.6e %14.6e %14.6e", box.right, box.left, box.top,
                  box.bottom, 0.0, 1000.0);
    lines[20] = row;
    std::string edited;
    for (const std::string& l : lines) edited += l + "\n";
    ASSERT_TRUE(run.s.write_file("qdview.dat", edited));
    from = run.s.output().size();
    ASSERT_TRUE(run.menu(4));
    ASSERT_TRUE(run.s.wait_for_output("Amplification size", std::chrono::seconds(5), from)) << run.s.output();
    EXPECT_EQ(run.capture().rgb, flat.rgb);
    framed(run.capture({"h"}), box, m.after, "box from qdview.dat");
    EXPECT_EQ(run.s.output().find(" Problems with"), std::string::npos);

    // "Quit" ends the program with status 0.
    ASSERT_TRUE(run.menu(5));
    EXPECT_EQ(run.s.wait_exit(), 0);
}

// "g" loads a model of another size, the window is resized, and the console
// reaches its end while a prompt waits.
TEST(MeshInput, ReloadResizeAndEndOfInput)
{
    const Model big(plate_spec());
    PlateSpec small_spec;
    small_spec.nx = 4, small_spec.ny = 2, small_spec.length = 4.0, small_spec.height = 2.0;
    small_spec.x0 = 1.0, small_spec.y0 = 1.0, small_spec.load = 500.0;
    const Model small(small_spec);
    MeshRun run;
    ASSERT_TRUE(run.start({{big.spec, "plate"}, {small.spec, "small"}}, "plate")) << run.s.error() << run.s.output();

    run.s.send("3\n");
    Image img = run.capture({"e"});
    EXPECT_TRUE(colour_at(img, centre_of(big, start_view(big), big.after, 3), band_rgb[7]));

    // Reload: the dialogue again, then the small model framed by its own view
    // and element 0 highlighted (a reload chooses node, element, material 0).
    std::size_t from = run.s.output().size();
    run.s.key(run.mesh, "g");
    ASSERT_TRUE(run.s.wait_for_output("quad structural data? \n", std::chrono::seconds(5), from));
    run.s.send("small\n");
    img = run.capture();
    ASSERT_FALSE(img.empty()) << run.s.output().substr(from);
    View v = start_view(small);
    EXPECT_TRUE(colour_at(img, centre_of(small, v, small.after, 0), band_rgb[7]));
    EXPECT_TRUE(colour_at(img, centre_of(small, v, small.after, 1), band_rgb[0]));
    EXPECT_TRUE(colour_at(img, centre_of(small, v, small.after, 7), band_rgb[0]));
    EXPECT_TRUE(colour_near(img, node_pixel(v, small.after, node(small.spec, 4, 1)), black, 1));
    EXPECT_EQ(run.s.output().find(" Problems with"), std::string::npos) << run.s.output().substr(from);

    // A resized window: the capture takes the window's size, the frustum its aspect.
    ASSERT_TRUE(run.s.resize(run.mesh, 400, 300)) << run.s.error();
    img = run.capture({}, 400, 300);
    ASSERT_FALSE(img.empty()) << run.s.error();
    EXPECT_EQ(run.s.read_file("Screen.tga").substr(12, 4), std::string("\x90\x01\x2c\x01", 4));
    v.width = 400, v.height = 300;
    EXPECT_TRUE(colour_at(img, centre_of(small, v, small.after, 0), band_rgb[7]));
    EXPECT_TRUE(colour_at(img, centre_of(small, v, small.after, 7), band_rgb[0]));
    EXPECT_TRUE(colour_near(img, node_pixel(v, small.after, node(small.spec, 4, 1)), black, 1));
    EXPECT_TRUE(colour_at(img, {0, 0}, grey, 1));
    EXPECT_TRUE(colour_at(img, {399, 299}, grey, 1));
    ASSERT_TRUE(run.s.resize(run.mesh, 322, 241)) << run.s.error();
    img = run.capture({}, 322, 241);
    ASSERT_FALSE(img.empty()) << "a 322 x 241 window saves 320 x 240";
    EXPECT_EQ(img.width, 320);
    EXPECT_EQ(img.height, 240);

    // End of input at a prompt keeps the node chosen before, and the program
    // goes on answering keys.
    run.s.send("5\n");
    v.width = 322, v.height = 241;
    img = run.capture({"n"}, 322, 241);
    EXPECT_TRUE(colour_at(img, node_pixel(v, small.after, 5), yellow));
    run.s.close_input();
    from = run.s.output().size();
    img = run.capture({"n", "n"}, 322, 241);
    ASSERT_FALSE(img.empty()) << "a prompt at end of input must not block";
    EXPECT_TRUE(run.s.wait_for_output(node_question + node_question, std::chrono::seconds(5), from));
    EXPECT_TRUE(colour_at(img, node_pixel(v, small.after, 5), yellow));
    EXPECT_FALSE(colour_at(img, node_pixel(v, small.after, 0), yellow));

    run.s.key(run.mesh, "Escape");
    EXPECT_EQ(run.s.wait_exit(), 0);
}

// Prescribed-displacement and force markers on both meshes: the undeformed
// ones compiled once, the deformed ones following the amplification, all of
// them gone again after "d" and "f".
TEST(MeshInput, MarkersOnBothMeshes)
{
    // A short, tall plate: its clamped edge shears visibly, so the clamped
    // corner's two points lie apart without amplification.
    PlateSpec spec;
    spec.nx = 4, spec.ny = 2, spec.length = 4.0, spec.height = 4.0, spec.load = 100000.0;
    const Model m(spec);
    MeshRun run;
    ASSERT_TRUE(run.start({{m.spec, "short"}}, "short")) << run.s.error() << run.s.output();
    const View v = start_view(m);
    const Rgb red{255, 0, 0}, magenta = band_rgb[8];
    const int clamped = node(spec, 0, spec.ny), loaded = node(spec, spec.nx, spec.ny);  // the two top corners
    ASSERT_EQ(m.mesh.clamped_nodes.back(), clamped);
    ASSERT_EQ(m.mesh.load_nodes.back(), loaded);
    ASSERT_LT(m.mesh.load_forces.back(), 0.0) << "a downward force: its arrow stands above the node";

    auto at = [](Pixel p, int dx, int dy) { return Pixel{p.col + dx, p.row + dy}; };
    // The 8-pixel points are half covered by the elements drawn after them:
    // a blue point shows left of the clamped edge, a red one right of the
    // loaded edge. The arrow runs from 3 reference lengths above its node
    // down to it; its middle lies above both meshes.
    struct Samples {
        Pixel blue, red, arrow;
    };
    auto samples = [&](const std::vector<double>& coords) {
        const Pixel c = node_pixel(v, coords, clamped), l = node_pixel(v, coords, loaded);
        return Samples{at(c, -2, -2), at(l, 2, 2),
                       project(v, coords[2 * loaded], coords[2 * loaded + 1] + 1.5 * m.reference)};
    };
    const Samples before = samples(m.mesh.coords), after = samples(m.after);
    ASSERT_GE(std::abs(after.blue.col - before.blue.col), 12) << "the clamped corner's points would overlap";
    ASSERT_GE(std::abs(after.red.col - before.red.col), 12) << "the loaded corner's points would overlap";
    // Inside the undeformed plate, under the loaded corner's point: the mesh covers it.
    const Pixel covered = at(node_pixel(v, m.mesh.coords, loaded), -2, 2);

    Image img = run.capture({"b", "d", "f"});
    ASSERT_FALSE(img.empty()) << run.s.error();
    for (const auto& [s, what] : {std::pair{before, "undeformed"}, std::pair{after, "deformed"}}) {
        EXPECT_TRUE(colour_at(img, s.blue, outline_blue)) << what << " prescribed point";
        EXPECT_TRUE(colour_at(img, s.red, red)) << what << " loaded point";
        EXPECT_TRUE(colour_at(img, s.arrow, white)) << what << " force arrow";
    }
    EXPECT_TRUE(colour_at(img, covered, magenta)) << "the elements cover the marker";

    // Amplified: the deformed markers follow the displaced nodes, arrows
    // included; the compiled undeformed ones stay where they were.
    const int presses = 5;
    double factor = 1.0;
    for (int k = 0; k < presses; ++k) factor += m.amplify_size;
    const Samples moved = samples(m.amplified(factor));
    ASSERT_GE(std::abs(moved.red.row - after.red.row), 10) << "too small a move to see";
    img = run.capture(std::vector<std::string>(presses, "period"));
    ASSERT_FALSE(img.empty()) << run.s.error();
    for (const auto& [s, what] : {std::pair{before, "undeformed"}, std::pair{moved, "amplified"}}) {
        EXPECT_TRUE(colour_at(img, s.blue, outline_blue)) << what << " prescribed point";
        EXPECT_TRUE(colour_at(img, s.red, red)) << what << " loaded point";
        EXPECT_TRUE(colour_at(img, s.arrow, white)) << what << " force arrow";
    }
    EXPECT_TRUE(colour_at(img, after.red, grey, 1)) << "the deformed loaded point left its old place";
    EXPECT_TRUE(colour_at(img, after.arrow, grey, 1)) << "the deformed arrow left its old place";

    // Both markers off: background where the points and arrows were, the mesh
    // where they lay under it.
    img = run.capture({"d", "f"});
    ASSERT_FALSE(img.empty()) << run.s.error();
    for (const auto& [s, what] : {std::pair{before, "undeformed"}, std::pair{moved, "amplified"}}) {
        EXPECT_TRUE(colour_at(img, s.blue, grey, 1)) << what << " prescribed point gone";
        EXPECT_TRUE(colour_at(img, s.red, grey, 1)) << what << " loaded point gone";
        EXPECT_TRUE(colour_at(img, s.arrow, grey, 1)) << what << " force arrow gone";
    }
    EXPECT_TRUE(colour_at(img, covered, magenta));

    run.s.key(run.mesh, "Escape");
    EXPECT_EQ(run.s.wait_exit(), 0);
}

namespace {

// A reload in orthographic mode frames the new model at once with its own box,
// as "v" would; the old model's box does not stay behind.
TEST(MeshInput, ReloadInOrthographicModeFramesTheNewModel)
{
    const Model big(plate_spec());
    PlateSpec small_spec;
    small_spec.nx = 4, small_spec.ny = 2, small_spec.length = 4.0, small_spec.height = 2.0;
    small_spec.x0 = 30.0, small_spec.y0 = 20.0, small_spec.load = 500.0;  // far outside the big model's box
    const Model small(small_spec);
    MeshRun run;
    ASSERT_TRUE(run.start({{big.spec, "plate"}, {small.spec, "small"}}, "plate")) << run.s.error() << run.s.output();

    run.s.send("3\n");
    Image img = run.capture({"e", "p"});
    View v = start_view(big);
    v.perspective = false;
    v.pos_x = v.pos_y = 0.0;
    EXPECT_TRUE(colour_at(img, centre_of(big, v, big.after, 3), band_rgb[7]));

    std::size_t from = run.s.output().size();
    run.s.key(run.mesh, "g");
    ASSERT_TRUE(run.s.wait_for_output("quad structural data? \n", std::chrono::seconds(5), from));
    run.s.send("small\n");
    img = run.capture();
    ASSERT_FALSE(img.empty()) << run.s.output().substr(from);
    v = start_view(small);
    v.perspective = false;
    v.pos_x = v.pos_y = 0.0;
    // Element 0 is chosen after a reload; the others are blue.
    EXPECT_TRUE(colour_at(img, centre_of(small, v, small.after, 0), band_rgb[7]));
    EXPECT_TRUE(colour_at(img, centre_of(small, v, small.after, 7), band_rgb[0]));
    EXPECT_TRUE(colour_near(img, node_pixel(v, small.after, node(small.spec, 4, 1)), black, 1));
    EXPECT_TRUE(colour_at(img, {0, 0}, grey, 1));
    // The same picture as "v" gives in this mode.
    const Image reset = run.capture({"v"});
    ASSERT_FALSE(reset.empty());
    EXPECT_EQ(img.rgb, reset.rgb);

    run.s.key(run.mesh, "Escape");
    EXPECT_EQ(run.s.wait_exit(), 0);
}

}  // namespace
