// A reload ("g") that finds nothing to load: the program says why in one
// line and goes on with the model, the view, the rotation and the line it
// showed; the next "g" asks again.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/plate_view.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;

const std::string prompt =
    "What is the name of the input file containing the \n"
    "quad structural data? \n";

TEST(ReloadRefusal, KeepsTheModelViewRotationAndLine)
{
    PlateSpec spec;
    spec.nx = 10, spec.ny = 5;
    PlateSpec small_spec;
    small_spec.nx = 2, small_spec.ny = 1;
    MeshRun run;
    ASSERT_TRUE(run.start({{spec, "plate"}, {small_spec, "small"}}, "plate")) << run.s.error() << run.s.output();
    ASSERT_TRUE(run.s.write_file("words", "a title\n2 6 x 0 1\n"));

    // Turned, moved, zoomed, a node chosen and a line set: all of it must survive.
    ASSERT_TRUE(run.s.drag(run.mesh, 160, 160, 185, 145, 3));
    ASSERT_TRUE(run.s.key(run.mesh, "Left"));
    ASSERT_TRUE(run.s.key(run.mesh, "i"));
    std::size_t from = run.s.output().size();
    ASSERT_TRUE(run.s.key(run.mesh, "L"));
    ASSERT_TRUE(run.s.wait_for_output("(Esc cancels)\n", 10s, from));
    ASSERT_TRUE(run.s.click(run.mesh, 110, 160));
    ASSERT_TRUE(run.s.wait_for_output(" Line: click its second end\n", 10s, from));
    ASSERT_TRUE(run.s.click(run.mesh, 215, 170));
    ASSERT_TRUE(run.s.wait_for_output(" Line.csv: 200 points along the line", 10s, from));
    const WindowId line = run.s.wait_for_window("TELDRA Line");
    ASSERT_NE(line, 0u);
    ASSERT_TRUE(run.s.wait_drawn(line));
    const Image before = run.capture();
    ASSERT_FALSE(before.empty());
    const Image line_before = run.s.grab(line);
    const std::string csv = run.s.read_file("Line.csv");
    const auto view_file = run.s.file_stamp("qdview.dat");

    struct refusal {
        const char* what;
        std::string typed;  // empty: the end of input
        std::string said;
    };
    const std::string kept = "; the model shown stays (g asks again)\n";
    const refusal cases[] = {
        {"no such file", "nosuch\n", "Can't find file nosuch" + kept},
        {"a folder", ".\n", ". is a folder, not a data file\nCan't find file ." + kept},
        {"a counts line of words", "words\n",
         "words:2: expected five whole numbers on the counts line (elements, nodes, materials, modes, plane "
         "theory), found \"x\"" + kept},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        from = run.s.output().size();
        ASSERT_TRUE(run.s.key(run.mesh, "g"));
        ASSERT_TRUE(run.s.wait_for_output(prompt, 10s, from));
        ASSERT_TRUE(run.s.send(c.typed));
        ASSERT_TRUE(run.s.wait_for_output(c.said, 10s, from)) << run.s.output().substr(from);
        const Image after = run.capture();
        ASSERT_FALSE(after.empty());
        EXPECT_TRUE(after.rgb == before.rgb) << "the mesh window changed";
        EXPECT_EQ(run.s.output().substr(from), prompt + c.said);
        EXPECT_TRUE(run.s.running());
    }
    EXPECT_TRUE(run.s.grab(line).rgb == line_before.rgb) << "the line window changed";
    EXPECT_EQ(run.s.read_file("Line.csv"), csv);
    EXPECT_FALSE(run.s.wait_for_file_change("qdview.dat", view_file, 300ms)) << "qdview.dat was written";

    // The end of input at the prompt: the same, and every later "g" asks again.
    for (int round = 0; round < 2; ++round) {
        from = run.s.output().size();
        ASSERT_TRUE(run.s.key(run.mesh, "g"));
        if (round == 0) run.s.close_input();
        const std::string said = prompt + "No file name given" + kept;
        ASSERT_TRUE(run.s.wait_for_output(said, 10s, from)) << run.s.output().substr(from);
        const Image after = run.capture();
        ASSERT_FALSE(after.empty());
        EXPECT_TRUE(after.rgb == before.rgb) << "round " << round;
        EXPECT_EQ(run.s.output().substr(from), said);
    }

    // The model still answers its keys, and Esc ends the run as ever.
    const Image stress = run.capture({"exclam"});
    EXPECT_FALSE(stress.rgb == before.rgb);
    ASSERT_TRUE(run.s.key(run.mesh, "Escape"));
    EXPECT_EQ(run.s.wait_exit(), 0);
}

// After a refusal the next "g" loads the model it is given; so it does
// after a post file, named alone, that cannot be used (nothing to show).
TEST(ReloadRefusal, TheNextReloadLoads)
{
    PlateSpec spec;
    spec.nx = 10, spec.ny = 5;
    PlateSpec small_spec;
    small_spec.nx = 12, small_spec.ny = 4, small_spec.length = 6.0, small_spec.height = 2.0;
    const Model small(small_spec);
    MeshRun run;
    ASSERT_TRUE(run.start({{spec, "plate"}, {small.spec, "small"}}, "plate")) << run.s.error() << run.s.output();
    std::size_t from = run.s.output().size();
    ASSERT_TRUE(run.s.key(run.mesh, "g"));
    ASSERT_TRUE(run.s.wait_for_output(prompt, 10s, from));
    ASSERT_TRUE(run.s.send("nosuch\n"));
    ASSERT_TRUE(run.s.wait_for_output("(g asks again)\n", 10s, from));

    const std::string post = run.s.read_file("plate.oqd");
    ASSERT_TRUE(run.s.write_file("lone.oqd", post.substr(0, post.size() / 2)));
    from = run.s.output().size();
    ASSERT_TRUE(run.s.key(run.mesh, "g"));
    ASSERT_TRUE(run.s.wait_for_output(prompt, 10s, from));
    ASSERT_TRUE(run.s.send("lone.oqd\n"));
    ASSERT_TRUE(run.s.wait_for_output(
        "Nothing to show: lone.oqd cannot be used and there is no input file lone; g loads another model\n", 10s, from))
        << run.s.output().substr(from);
    const Image empty = run.capture();
    ASSERT_FALSE(empty.empty());
    EXPECT_EQ(empty.count(grey, 1), 320u * 320u) << "the emptied model draws nothing";
    EXPECT_TRUE(run.s.running());

    from = run.s.output().size();
    ASSERT_TRUE(run.s.key(run.mesh, "g"));
    ASSERT_TRUE(run.s.wait_for_output(prompt, 10s, from));
    ASSERT_TRUE(run.s.send("small\n"));
    const Image img = run.capture();
    ASSERT_FALSE(img.empty()) << run.s.output().substr(from);
    const View v = start_view(small);
    const std::vector<int> bands = node_bands(small.res.strain, 5, 0);
    const int e = uniform_element(small, v, small.after, bands);
    ASSERT_GE(e, 0);
    // The small model where its own view puts it, in its strain xx bands.
    EXPECT_TRUE(colour_at(img, centre_of(small, v, small.after, e), band_rgb[bands[small.mesh.connectivity[4 * e]]]));
    EXPECT_TRUE(colour_at(img, {0, 0}, grey, 1));
    EXPECT_EQ(run.s.output().find(" Problems with", from), std::string::npos) << run.s.output().substr(from);
    ASSERT_TRUE(run.s.key(run.mesh, "Escape"));
    EXPECT_EQ(run.s.wait_exit(), 0);
}

}  // namespace
