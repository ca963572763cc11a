// Screen.tga from the live window: header, size and the pixels of the current view state.
#include "tests/gl/render_fixture.h"

#include "tests/support/support.h"

using namespace rendertest;

namespace {

TEST(ScreenCapture, FileShowsTheViewStateEvenWithoutARedisplay)
{
    gl_session();
    testsupport::ScratchDir dir;
    plate p;
    fill_plate(p);
    reset_view();
    rebuild_lists();
    color_choice = code_element, ele_choice = -1;
    draw_frame();  // the window now shows every element blue
    color_choice = code_material, matl_choice = 1;  // changed, no redisplay yet
    screen_dump(320, 320);
    const std::string file = testsupport::read_file("Screen.tga");
    ASSERT_EQ(file.size(), 18u + 3u * 320u * 320u);
    const std::string header(file, 0, 18);
    EXPECT_EQ(header, std::string("\0\0\2\0\0\0\0\0\0\0\0\0\x40\x01\x40\x01\x18\0", 18));
    auto bgr = [&](double x, double y) {
        const window_point w = project_to_window(x, y, 0.0, 320, 320);
        const std::size_t at = 18 + 3 * (static_cast<std::size_t>(w.y) * 320 + static_cast<std::size_t>(w.x));
        return rgb{static_cast<unsigned char>(file[at]), static_cast<unsigned char>(file[at + 1]),
                   static_cast<unsigned char>(file[at + 2])};
    };
    double x, y;
    element_centre(coords_after, element_of(p, p.nx - 1, 0), x, y);
    EXPECT_TRUE(near(bgr(x, y), {0, 0, 255})) << show(bgr(x, y));  // red element: bytes 0, 0, 255
    element_centre(coords_after, element_of(p, 0, 0), x, y);
    EXPECT_TRUE(near(bgr(x, y), {255, 0, 0})) << show(bgr(x, y));
    EXPECT_TRUE(near(bgr(-0.9, -0.9), {128, 128, 128}));

    screen_dump(322, 241);
    EXPECT_EQ(testsupport::read_file("Screen.tga").size(), 18u + 3u * 320u * 240u);
    screen_dump(3, 320);
    const std::string tiny = testsupport::read_file("Screen.tga");
    ASSERT_EQ(tiny.size(), 18u);
    EXPECT_EQ(tiny[12], 0);
    EXPECT_EQ(static_cast<unsigned char>(tiny[14]), 0x40);
}

}  // namespace
