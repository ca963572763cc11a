// The control panel of the running program: its own picture (highlights and
// colour swatches, at full and half size) and what its buttons do to the
// mesh picture saved as Screen.tga.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/e2e/harness.h"

namespace {

using e2e::Image;
using e2e::Rgb;
using e2e::Session;
using e2e::WindowId;
using namespace std::chrono_literals;

const Rgb yellow{255, 255, 0};
const Rgb white{255, 255, 255};

// Band colours 0 (blue) to 7 (red) as an 8-bit frame holds them.
const Rgb swatch_colors[8] = {{0, 0, 255},   {102, 204, 255}, {0, 255, 217}, {0, 255, 0},
                              {255, 255, 0}, {255, 179, 0},   {255, 138, 0}, {255, 0, 0}};

// Pixels of colour c inside [x0, x1) x [y0, y1) (top-down window coordinates).
int count_in(const Image& img, int x0, int y0, int x1, int y1, Rgb c, int tolerance = 8)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (e2e::near(img.at(x, y), c, tolerance)) ++n;
    return n;
}

// The glyphs of text row r at the design size: baseline 19 + 15 r pixels below the top.
int row_top_px(int r) { return 9 + 15 * r; }
int row_end_px(int r) { return 21 + 15 * r; }
// Characters 0-3 (column A) and 5-9 (column B) of a row.
int yellow_in_a(const Image& img, int r) { return count_in(img, 0, row_top_px(r), 42, row_end_px(r), yellow); }
int yellow_in_b(const Image& img, int r) { return count_in(img, 52, row_top_px(r), 105, row_end_px(r), yellow); }
int white_in_b(const Image& img, int r) { return count_in(img, 52, row_top_px(r), 105, row_end_px(r), white); }

// Centre of a click band at the design size.
int click_y(int r) { return 15 * r + 17; }
constexpr int col_a = 25;
constexpr int col_b = 80;

struct Running {
    Session s;
    WindowId mesh = 0, panel = 0;

    bool start()
    {
        PlateSpec spec;
        spec.nx = 8;
        spec.ny = 4;
        if (!s.ok() || !s.write_model(spec, "plate") || !s.start() || !s.send("plate\n")) return false;
        mesh = s.wait_for_window("TELDRA", 20s);
        panel = s.wait_for_window("TELDRA Control Panel", 20s);
        return mesh && panel && s.wait_drawn(mesh, 20s) && s.wait_drawn(panel, 20s);
    }

    // A left click on the panel, then waits until the panel shows its effect.
    bool click_panel(int x, int y)
    {
        const Image before = s.grab(panel);
        return s.click(panel, x, y) && s.wait_changed(panel, before);
    }

    // A click that must change the mesh picture; waits for the new frame.
    bool click_for_mesh(int x, int y)
    {
        const Image before = s.grab(mesh);
        return s.click(panel, x, y) && s.wait_changed(mesh, before);
    }

    // "y" in the mesh window, then the saved picture.
    Image screen()
    {
        const auto stamp = s.file_stamp("Screen.tga");
        if (!s.key(mesh, "y")) return {};
        if (stamp.size < 0 ? !s.wait_for_file("Screen.tga", 18 + 320 * 320 * 3)
                           : !s.wait_for_file_change("Screen.tga", stamp))
            return {};
        s.wait_output_quiet(100ms, 2s);
        return e2e::read_tga(s.path("Screen.tga"));
    }

    bool quit()
    {
        s.key(mesh, "Escape");
        return s.wait_exit() == 0;
    }
};

int non_background(const Image& img)
{
    const Rgb corner = img.at(0, 0);
    return static_cast<int>(img.rgb.size() / 3 - img.count(corner, 0));
}

}  // namespace

TEST(PanelE2E, PictureShowsHighlightsAndSwatches)
{
    Running run;
    ASSERT_TRUE(run.start()) << run.s.error() << run.s.output();
    ASSERT_EQ(run.s.window_size(run.panel), std::make_pair(350, 700));

    // The first frame already shows the state in force: Solid On, After and
    // the strain column of XX yellow, the title "strain XX" and its boundaries.
    Image shot = run.s.grab(run.panel);
    EXPECT_GT(yellow_in_a(shot, 2), 20);
    EXPECT_GT(yellow_in_a(shot, 24), 20);
    EXPECT_GT(yellow_in_b(shot, 29), 20);
    EXPECT_EQ(yellow_in_a(shot, 29), 0);
    EXPECT_EQ(yellow_in_a(shot, 23), 0);
    EXPECT_GT(count_in(shot, 170, row_top_px(27), 290, row_end_px(27), white), 20);
    EXPECT_GT(count_in(shot, 170, 439, 288, 450, white), 20);
    // It is the very picture that the refresh of a click draws: a middle
    // click changes no setting and rewrites every read-out.
    ASSERT_TRUE(run.s.click(run.panel, 200, 300, 2));
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(run.s.grab(run.panel).rgb == shot.rgb) << "the first frame differs from the refreshed one";
    for (int b = 0; b < 8; ++b) {
        // Swatch b spans drawing y 18 + 30 b to 48 + 30 b, x 290 to 320.
        EXPECT_TRUE(e2e::near(shot.at(305, 666 - 30 * b), swatch_colors[b], 2)) << "swatch " << b;
        EXPECT_TRUE(e2e::near(shot.at(291, 652 - 30 * b), swatch_colors[b], 2)) << "swatch " << b;
        EXPECT_TRUE(e2e::near(shot.at(318, 680 - 30 * b), swatch_colors[b], 2)) << "swatch " << b;
    }
    EXPECT_EQ(count_in(shot, 288, 440, 290, 684, white, 40) + count_in(shot, 321, 440, 323, 684, white, 40), 0);
    EXPECT_TRUE(e2e::near(shot.at(305, 684), Rgb{0, 0, 0}));  // below the blue swatch
    EXPECT_TRUE(e2e::near(shot.at(305, 439), Rgb{0, 0, 0}));  // above the red one

    // Stress XY: its stress column, Solid On and After turn yellow; the rest stays white.
    ASSERT_TRUE(run.click_panel(col_a, click_y(31))) << run.s.error();
    shot = run.s.grab(run.panel);
    EXPECT_GT(yellow_in_a(shot, 31), 20);
    EXPECT_EQ(yellow_in_b(shot, 31), 0);
    EXPECT_GT(white_in_b(shot, 31), 20);
    EXPECT_GT(yellow_in_a(shot, 2), 20);   // " On " of Solid
    EXPECT_EQ(yellow_in_b(shot, 2), 0);    // "Off" stays white
    EXPECT_GT(yellow_in_a(shot, 24), 20);  // " After"
    EXPECT_EQ(yellow_in_a(shot, 23), 0);
    EXPECT_EQ(yellow_in_a(shot, 25), 0);
    for (int r : {3, 4, 5, 6, 7, 8, 29, 30, 34, 35, 38, 39}) EXPECT_EQ(yellow_in_a(shot, r), 0) << "row " << r;
    EXPECT_GT(count_in(shot, 170, row_top_px(27), 290, row_end_px(27), white), 20);  // title "stress XY"
    EXPECT_GT(count_in(shot, 170, 439, 288, 450, white), 20);  // the largest boundary beside the red swatch
    for (int b = 0; b < 8; ++b) EXPECT_TRUE(e2e::near(shot.at(305, 666 - 30 * b), swatch_colors[b], 2)) << b;

    // Strain XY: the yellow moves to the strain column of the same row.
    ASSERT_TRUE(run.click_panel(col_b, click_y(31))) << run.s.error();
    shot = run.s.grab(run.panel);
    EXPECT_EQ(yellow_in_a(shot, 31), 0);
    EXPECT_GT(yellow_in_b(shot, 31), 20);

    // Both: Before, After and Both all lit.
    ASSERT_TRUE(run.click_panel(col_a, click_y(25))) << run.s.error();
    shot = run.s.grab(run.panel);
    for (int r : {23, 24, 25}) EXPECT_GT(yellow_in_a(shot, r), 10) << "row " << r;

    // Node On: row 3 turns into a yellow "Next   Last  "; Last lies in column B.
    ASSERT_TRUE(run.click_panel(col_a, click_y(3))) << run.s.error();
    shot = run.s.grab(run.panel);
    EXPECT_GT(yellow_in_a(shot, 3), 20);
    EXPECT_GT(count_in(shot, 73, row_top_px(3), 115, row_end_px(3), yellow), 20);
    EXPECT_EQ(yellow_in_b(shot, 31), 0);
    EXPECT_EQ(yellow_in_a(shot, 25), 0);  // Both fell back to Before only
    EXPECT_GT(yellow_in_a(shot, 23), 10);

    // At half size everything is drawn and hit at half scale.
    ASSERT_TRUE(run.s.resize(run.panel, 175, 350)) << run.s.error();
    ASSERT_TRUE(run.s.wait_drawn(run.panel)) << run.s.error();
    shot = run.s.grab(run.panel);
    for (int b = 0; b < 8; ++b) {
        // Swatches of 15 pixels from drawing y 8, x 145.
        EXPECT_TRUE(e2e::near(shot.at(152, 334 - 15 * b), swatch_colors[b], 2)) << "half swatch " << b;
    }
    // A click on the drawn " XX" at half size chooses stress XX: its capitals
    // stand on mouse y 231 to 236, left of x 21.
    const Image before = shot;
    ASSERT_TRUE(run.s.click(run.panel, 10, 234)) << run.s.error();
    ASSERT_TRUE(run.s.wait_changed(run.panel, before)) << run.s.error();
    shot = run.s.grab(run.panel);
    EXPECT_GT(count_in(shot, 0, 229, 21, 238, yellow), 5);
    EXPECT_EQ(count_in(shot, 26, 229, 53, 238, yellow), 0);
    EXPECT_EQ(count_in(shot, 0, 237, 53, 246, yellow), 0);  // YY below stays white

    EXPECT_TRUE(run.quit()) << run.s.output();
}

TEST(PanelE2E, ButtonsChangeTheMeshPicture)
{
    Running run;
    ASSERT_TRUE(run.start()) << run.s.error() << run.s.output();
    const Image strain_xx = run.screen();
    ASSERT_FALSE(strain_xx.empty()) << run.s.error();

    // Component choice: stress XY colours the mesh differently from strain XX.
    ASSERT_TRUE(run.click_for_mesh(col_a, click_y(31))) << run.s.error();
    const Image stress_xy = run.screen();
    ASSERT_FALSE(stress_xy.empty());
    EXPECT_NE(stress_xy.rgb, strain_xx.rgb);
    EXPECT_EQ(non_background(stress_xy), non_background(strain_xx));  // same mesh, other colours

    // Before: the undeformed mesh alone, plain magenta with a post file loaded.
    const Rgb magenta{255, 0, 255};
    EXPECT_EQ(stress_xy.count(magenta, 8), 0u);
    ASSERT_TRUE(run.click_for_mesh(col_a, click_y(23))) << run.s.error();
    const Image before_only = run.screen();
    EXPECT_GT(before_only.count(magenta, 8), 100u);
    EXPECT_EQ(before_only.count(swatch_colors[7], 8), 0u);

    // Both: the plain undeformed mesh and the coloured deformed one.
    ASSERT_TRUE(run.click_for_mesh(col_a, click_y(25))) << run.s.error();
    const Image both = run.screen();
    EXPECT_GT(both.count(magenta, 8), 10u);
    EXPECT_NE(both.rgb, before_only.rgb);
    EXPECT_NE(both.rgb, stress_xy.rgb);

    // After: back to the stress XY picture, pixel for pixel.
    ASSERT_TRUE(run.click_for_mesh(col_a, click_y(24))) << run.s.error();
    EXPECT_EQ(run.screen().rgb, stress_xy.rgb);

    // Solid off leaves the outlines only; Solid on fills them again.
    ASSERT_TRUE(run.click_for_mesh(col_b, click_y(2))) << run.s.error();
    const Image outlines = run.screen();
    EXPECT_LT(non_background(outlines), non_background(stress_xy) / 2);
    ASSERT_TRUE(run.click_for_mesh(col_a, click_y(2))) << run.s.error();
    EXPECT_EQ(run.screen().rgb, stress_xy.rgb);

    // Amplify plus (two steps) changes the deformed shape; minus (two steps) restores it.
    ASSERT_TRUE(run.click_for_mesh(col_a, click_y(26))) << run.s.error();
    const Image amplified = run.screen();
    EXPECT_NE(amplified.rgb, stress_xy.rgb);
    ASSERT_TRUE(run.click_for_mesh(col_b, click_y(26))) << run.s.error();
    EXPECT_EQ(run.screen().rgb, stress_xy.rgb);

    // Move +x twice then Reset of Move: the original picture again.
    ASSERT_TRUE(run.click_for_mesh(col_b, click_y(16))) << run.s.error();
    ASSERT_TRUE(run.click_for_mesh(col_b, click_y(16))) << run.s.error();
    const Image moved = run.screen();
    EXPECT_NE(moved.rgb, stress_xy.rgb);
    ASSERT_TRUE(run.click_for_mesh(col_a, click_y(19))) << run.s.error();
    EXPECT_EQ(run.screen().rgb, stress_xy.rgb);

    // A click on a value cell changes nothing: the mesh picture stays as it was.
    run.s.click(run.panel, 260, click_y(11));
    run.s.wait_drawn(run.panel);
    EXPECT_EQ(run.screen().rgb, stress_xy.rgb);

    EXPECT_TRUE(run.quit()) << run.s.output();
}

namespace {

// Reset of Move in orthographic mode gives what "v" gives there, at once:
// the model centred in its own box, the zoom undone without a resize.
TEST(PanelE2E, MoveResetInOrthographicModeIsTheViewReset)
{
    Running run;
    ASSERT_TRUE(run.start()) << run.s.error() << run.s.output();
    ASSERT_TRUE(run.s.keys(run.mesh, {"p", "i", "i", "Left"}));
    const Image moved = run.screen();
    ASSERT_FALSE(moved.empty()) << run.s.error();
    ASSERT_TRUE(run.s.key(run.mesh, "v"));
    const Image reset_by_key = run.screen();
    ASSERT_FALSE(reset_by_key.empty());
    EXPECT_NE(reset_by_key.rgb, moved.rgb);

    ASSERT_TRUE(run.s.keys(run.mesh, {"i", "i", "Left"}));
    EXPECT_EQ(run.screen().rgb, moved.rgb);
    ASSERT_TRUE(run.click_for_mesh(col_a, click_y(19))) << run.s.error();
    EXPECT_EQ(run.screen().rgb, reset_by_key.rgb);

    EXPECT_TRUE(run.quit()) << run.s.output();
}

}  // namespace

namespace {

// Only one of the two files: After (no post file) and Before (no input file)
// keep the mesh that exists on the screen, and the panel lights its row.
TEST(PanelE2E, DeformationButtonsWithOneFileKeepTheMeshThatExists)
{
    for (const bool post_only : {false, true}) {
        SCOPED_TRACE(post_only ? "post file only, Before" : "input file only, After");
        Running run;
        PlateSpec spec;
        spec.nx = 8;
        spec.ny = 4;
        ASSERT_TRUE(run.s.ok() && run.s.write_model(spec, "plate")) << run.s.error();
        std::remove(run.s.path(post_only ? "plate" : "plate.oqd").c_str());
        ASSERT_TRUE(run.s.start() && run.s.send(post_only ? "plate.oqd\n" : "plate\n")) << run.s.error();
        run.mesh = run.s.wait_for_window("TELDRA", 20s);
        run.panel = run.s.wait_for_window("TELDRA Control Panel", 20s);
        ASSERT_TRUE(run.mesh && run.panel && run.s.wait_drawn(run.mesh, 20s) && run.s.wait_drawn(run.panel, 20s))
            << run.s.output();
        // The rows are lit from the first frame on. A click on a blank row
        // refreshes (the plain undeformed mesh then shows as after any click);
        // then the button of the missing mesh.
        EXPECT_GT(yellow_in_a(run.s.grab(run.panel), post_only ? 24 : 23), 20) << "the first frame";
        ASSERT_TRUE(run.s.click(run.panel, col_a, click_y(9))) << run.s.error();
        ASSERT_TRUE(run.s.wait_drawn(run.mesh)) << run.s.error();
        const Image first = run.screen();
        ASSERT_FALSE(first.empty()) << run.s.error();
        ASSERT_GT(non_background(first), 1000);
        const int row = post_only ? 23 : 24;
        run.s.click(run.panel, col_a, click_y(row));
        run.s.wait_drawn(run.panel);
        EXPECT_TRUE(run.screen().rgb == first.rgb) << "the picture must not change";
        const Image panel = run.s.grab(run.panel);
        EXPECT_EQ(yellow_in_a(panel, row), 0) << "the missing mesh's row is not lit";
        EXPECT_GT(yellow_in_a(panel, post_only ? 24 : 23), 20) << "the drawn mesh's row is lit";

        EXPECT_TRUE(run.quit()) << run.s.output();
    }
}

}  // namespace

namespace {

// A node or element chosen at the console, then a result chosen with a key:
// the panel's next refresh shows the result and no highlight row any more.
TEST(PanelE2E, ResultChosenByKeyUnlightsTheHighlightRow)
{
    Running run;
    ASSERT_TRUE(run.start()) << run.s.error() << run.s.output();
    struct step {
        const char* key;
        int row;
        const char* result;
    };
    for (const step& st : {step{"n", 3, "1"}, step{"e", 4, "exclam"}, step{"m", 5, "minus"}}) {
        SCOPED_TRACE(st.key);
        const std::size_t from = run.s.output().size();
        ASSERT_TRUE(run.s.key(run.mesh, st.key));
        ASSERT_TRUE(run.s.wait_for_output("number?\n", 5s, from));
        ASSERT_TRUE(run.s.send("1\n"));
        ASSERT_TRUE(run.click_panel(col_a, click_y(9))) << run.s.error();
        EXPECT_GT(yellow_in_a(run.s.grab(run.panel), st.row), 20) << "the highlight is lit while it is shown";

        ASSERT_TRUE(run.s.key(run.mesh, st.result));
        ASSERT_TRUE(run.click_panel(col_a, click_y(9))) << run.s.error();
        const Image panel = run.s.grab(run.panel);
        for (int r = 3; r <= 5; ++r) EXPECT_EQ(yellow_in_a(panel, r), 0) << "row " << r;
    }
    EXPECT_TRUE(run.quit()) << run.s.output();
}

}  // namespace
