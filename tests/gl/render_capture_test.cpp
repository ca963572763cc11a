// Screen.tga from the live window: header, size and the pixels of the current view state.
#include "tests/gl/render_fixture.h"

#include <cerrno>
#include <filesystem>
#include <memory>

#include "model/safe_write.h"
#include "tests/support/small_fs.h"
#include "tests/support/support.h"

using namespace rendertest;

namespace {

// Checks the picture file that screen_dump writes, against a real GL window and a plate model held
// in global state. The first test decodes header and pixels by hand; the second makes the write
// fail and compares the console text and the file left behind. Both need the session, store, view
// state and marker lists set up in that order before a capture.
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
    // The explicit length 18 keeps the embedded zero bytes; 0x40 0x01 is 320, low byte first.
    EXPECT_EQ(header, std::string("\0\0\2\0\0\0\0\0\0\0\0\0\x40\x01\x40\x01\x18\0", 18));
    // Returns the bytes in file order, blue first, so the field r holds blue and {0, 0, 255} means
    // red.
    auto bgr = [&](double x, double y) {
        const window_point w = project_to_window(x, y, 0.0, 320, 320);
        const std::size_t at = 18 + 3 * (static_cast<std::size_t>(w.y) * 320 + static_cast<std::size_t>(w.x));
        return rgb{static_cast<unsigned char>(file[at]), static_cast<unsigned char>(file[at + 1]),
                   static_cast<unsigned char>(file[at + 2])};
    };
    double x, y;
    // Column 7 lies in the right half, material 1, so it is red only if the capture redraws.
    element_centre(coords_after, element_of(p, p.nx - 1, 0), x, y);
    EXPECT_TRUE(near(bgr(x, y), {0, 0, 255})) << show(bgr(x, y));  // red element: bytes 0, 0, 255
    element_centre(coords_after, element_of(p, 0, 0), x, y);
    EXPECT_TRUE(near(bgr(x, y), {255, 0, 0})) << show(bgr(x, y));
    EXPECT_TRUE(near(bgr(-0.9, -0.9), {128, 128, 128}));

    screen_dump(322, 241);
    EXPECT_EQ(testsupport::read_file("Screen.tga").size(), 18u + 3u * 320u * 240u);
    // The width of 3 comes out as 0, leaving just the header, while the height stays 320.
    screen_dump(3, 320);
    const std::string tiny = testsupport::read_file("Screen.tga");
    ASSERT_EQ(tiny.size(), 18u);
    EXPECT_EQ(tiny[12], 0);
    EXPECT_EQ(static_cast<unsigned char>(tiny[14]), 0x40);
}

// A capture on a full disk: one console line, the earlier picture whole.
TEST(ScreenCapture, FullDiskKeepsTheEarlierPicture)
{
    gl_session();
    plate p;
    fill_plate(p);
    reset_view();
    rebuild_lists();
    testsupport::SmallFs fs(64 * 1024);
    // Declared outside the branch so the directory lasts until the test ends.
    std::unique_ptr<testsupport::ScratchDir> fallback;
    const auto previous = std::filesystem::current_path();
    if (fs.ok())
        std::filesystem::current_path(fs.path());
    else
        fallback = std::make_unique<testsupport::ScratchDir>();
    // Written before the disk is filled, while there is still room for it.
    testsupport::write_file("Screen.tga", "the earlier picture");
    if (fs.ok())
        ASSERT_TRUE(fs.fill());
    else
        AtomicFile::write_fault = [](std::size_t) { return ENOSPC; };
    const std::string console = testsupport::capture_stdout([] { screen_dump(320, 320); });
    // The hook is static and would otherwise fail writes in later tests.
    AtomicFile::write_fault = nullptr;
    EXPECT_EQ(console, "Could not save the picture: cannot write Screen.tga: No space left on device; any earlier "
                       "Screen.tga is kept\n");
    EXPECT_EQ(testsupport::read_file("Screen.tga"), "the earlier picture");
    if (fs.ok()) std::filesystem::current_path(previous);
}

}  // namespace
