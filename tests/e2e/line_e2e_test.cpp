// Values along a line in the real program: "L" and two clicks on a turned
// mesh, the console's echo, the white line where the test clicked, Line.csv,
// the TELDRA Line window and its Line.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/plate_view.h"

namespace {

using e2e::Rgb;
using namespace std::chrono_literals;

const Rgb white{255, 255, 255};

// A 10 x 5 plate.
PlateSpec bar_spec(bool linear_xx)
{
    PlateSpec spec;
    spec.nx = 10, spec.ny = 5;
    spec.linear_xx = linear_xx;
    return spec;
}

// Starts teldra on a new 10 x 5 plate "bar" and waits until its mesh window is drawn.
void start_on_bar(e2e::Session& s, bool linear_xx, e2e::WindowId& mesh)
{
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.write_model(bar_spec(linear_xx), "bar"));
    ASSERT_TRUE(s.start()) << s.error();
    s.send("bar\n");
    mesh = s.wait_for_window("TELDRA");
    ASSERT_NE(mesh, 0u);
    ASSERT_TRUE(s.wait_drawn(mesh));
}

}  // namespace

TEST(LineWindow, ClicksOnATurnedMeshSetTheLineWhereTheyWere)
{
    e2e::Session s;
    e2e::WindowId mesh = 0;
    ASSERT_NO_FATAL_FAILURE(start_on_bar(s, true, mesh));
    // Turn the model about y and x (right drag) and about z (left drag), in perspective.
    ASSERT_TRUE(s.drag(mesh, 160, 160, 190, 140, 3));
    ASSERT_TRUE(s.drag(mesh, 160, 160, 146, 160, 1));
    s.wait_output_quiet();

    // Esc during the choice cancels it and the program goes on.
    std::size_t from = s.output().size();
    ASSERT_TRUE(s.key(mesh, "L"));
    ASSERT_TRUE(s.wait_for_output("\n Line: click its first end on the mesh (Esc cancels)\n", 10s, from));
    ASSERT_TRUE(s.key(mesh, "Escape"));
    ASSERT_TRUE(s.wait_for_output(" Line cancelled\n", 10s, from));
    EXPECT_TRUE(s.running());

    const int x0 = 95, y0 = 150, x1 = 225, y1 = 180;  // both on the plate
    from = s.output().size();
    ASSERT_TRUE(s.key(mesh, "L"));
    ASSERT_TRUE(s.wait_for_output("(Esc cancels)\n", 10s, from));
    ASSERT_TRUE(s.click(mesh, x0, y0));
    ASSERT_TRUE(s.wait_for_output(" Line: click its second end\n", 10s, from));
    ASSERT_TRUE(s.click(mesh, x1, y1));
    ASSERT_TRUE(s.wait_for_output(" Line.csv: 200 points along the line, deformed mesh, amplification 1\n", 10s, from));
    const std::string said = s.output().substr(from);
    EXPECT_NE(said.find("\n First end   x "), std::string::npos) << said;
    EXPECT_NE(said.find("\n Second end  x "), std::string::npos) << said;
    EXPECT_EQ(said.find("Picked node"), std::string::npos) << "the clicks set the line, they pick no node";

    // The line is drawn white through both clicked pixels and through the point between them
    // (a straight line of the plane stays straight on the screen, also in perspective).
    const e2e::WindowId plot = s.wait_for_window("TELDRA Line");
    ASSERT_NE(plot, 0u);
    ASSERT_TRUE(s.key(mesh, "y"));
    ASSERT_TRUE(s.wait_for_file("Screen.tga", 18 + 320 * 320 * 3));
    const e2e::Image shot = e2e::read_tga(s.path("Screen.tga"));
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(e2e::near(shot.at(x0, y0), white, 8));
    EXPECT_TRUE(e2e::near(shot.at(x1, y1), white, 8));
    EXPECT_TRUE(e2e::near(shot.at((x0 + x1) / 2, (y0 + y1) / 2), white, 8));
    EXPECT_FALSE(e2e::near(shot.at((x0 + x1) / 2, (y0 + y1) / 2 + 12), white, 60));  // and only there

    const std::string csv = s.read_file("Line.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 201);
    EXPECT_EQ(csv.find(",,"), std::string::npos) << "both ends on the plate: no gaps";

    // The plot window: y saves Line.png at the window's size.
    ASSERT_TRUE(s.wait_drawn(plot));
    ASSERT_TRUE(s.key(plot, "y"));
    ASSERT_TRUE(s.wait_for_output(" Line.png saved\n", 10s, from));
    const e2e::Image png = e2e::read_png(s.path("Line.png"));
    const auto [w, h] = s.window_size(plot);
    ASSERT_EQ(png.width, w);
    ASSERT_EQ(png.height, h);
    EXPECT_GT(png.count(white), 300u);  // curve and texts

    // A colour key in the plot window plots another component (stress xx: a steeper rise, same place).
    const e2e::Image before = s.grab(plot);
    ASSERT_TRUE(s.key(plot, "exclam"));
    EXPECT_TRUE(s.wait_changed(plot, before));

    // "p" asks for the number of points; the line is sampled again and Line.csv rewritten.
    from = s.output().size();
    ASSERT_TRUE(s.key(plot, "p"));
    ASSERT_TRUE(s.wait_for_output("\n How many points along the line?\n", 10s, from));
    s.send("11\n");
    ASSERT_TRUE(s.wait_for_output(" Line.csv: 11 points along the line, deformed mesh, amplification 1\n", 10s, from));
    const std::string fewer = s.read_file("Line.csv");
    EXPECT_EQ(std::count(fewer.begin(), fewer.end(), '\n'), 12);
    // Amplified once ("."), the values are the amplified mesh's, and the console says by how much;
    // the CSV's columns stay the same.
    char amplified[96];
    std::snprintf(amplified, sizeof amplified, " Line.csv: 11 points along the line, deformed mesh, amplification %g\n",
                  1.0 + e2e::Model(bar_spec(true)).amplify_size);
    ASSERT_TRUE(s.key(mesh, "period"));
    from = s.output().size();
    ASSERT_TRUE(s.key(plot, "p"));
    ASSERT_TRUE(s.wait_for_output("\n How many points along the line?\n", 10s, from));
    s.send("11\n");
    ASSERT_TRUE(s.wait_for_output(amplified, 10s, from)) << s.output().substr(from);
    const std::string amplified_csv = s.read_file("Line.csv");
    EXPECT_EQ(amplified_csv.substr(0, amplified_csv.find('\n')), fewer.substr(0, fewer.find('\n')));
    EXPECT_NE(amplified_csv, fewer);
    ASSERT_TRUE(s.key(plot, "p"));
    s.send("1\n");
    ASSERT_TRUE(s.wait_for_output(" The line keeps its 11 points (2 to 1000000)\n", 10s, from));

    // "L" again removes the line; Esc then quits.
    from = s.output().size();
    ASSERT_TRUE(s.key(mesh, "L"));
    ASSERT_TRUE(s.wait_for_output("\n Line removed\n", 10s, from));
    ASSERT_TRUE(s.key(mesh, "Escape"));
    EXPECT_EQ(s.wait_exit(), 0);
}

// Closing the line window from the window manager closes only it (and the
// line with it); the next line opens it again. Closing the mesh window ends
// the run with status 0, as Esc does.
TEST(LineWindow, ClosingThePlotLeavesTheViewerRunning)
{
    e2e::Session s;
    e2e::WindowId mesh = 0;
    ASSERT_NO_FATAL_FAILURE(start_on_bar(s, false, mesh));
    const e2e::Image plain = s.grab(mesh);

    auto set_line = [&] {
        const std::size_t from = s.output().size();
        ASSERT_TRUE(s.key(mesh, "L"));
        ASSERT_TRUE(s.wait_for_output("(Esc cancels)\n", 10s, from));
        ASSERT_TRUE(s.click(mesh, 100, 160));
        ASSERT_TRUE(s.wait_for_output(" Line: click its second end\n", 10s, from));
        ASSERT_TRUE(s.click(mesh, 220, 160));
        ASSERT_TRUE(s.wait_for_output(" points along the line, deformed mesh, amplification 1\n", 10s, from));
    };
    set_line();
    const e2e::WindowId plot = s.wait_for_window("TELDRA Line");
    ASSERT_NE(plot, 0u);
    ASSERT_TRUE(s.wait_drawn(plot));

    std::size_t from = s.output().size();
    ASSERT_TRUE(s.close_window(plot));
    ASSERT_TRUE(s.wait_for_output("\n Line removed\n", 10s, from));
    EXPECT_TRUE(s.running());
    ASSERT_TRUE(s.wait_drawn(mesh));
    EXPECT_EQ(s.grab(mesh).rgb, plain.rgb) << "the line goes with its window";

    set_line();
    const e2e::WindowId again = s.wait_for_window("TELDRA Line");
    ASSERT_NE(again, 0u);
    EXPECT_TRUE(s.wait_drawn(again));

    from = s.output().size();
    ASSERT_TRUE(s.close_window(mesh));
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(s.output().find("Line removed", from), std::string::npos) << "the end of the run is no close of the plot";
}
