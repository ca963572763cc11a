// Start-up as a user sees it: the console dialogue, the echo of both files,
// the two windows, and the ways out.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"

using namespace std::chrono_literals;

namespace {

// The tests run the real program through an e2e::Session: check that the session is ok, write
// model files where needed, start, answer the prompt through the pipe, then compare console text,
// windows, files and exit status. Session calls that return false or an empty value stop a test at
// once, because the later steps build on them. This prompt opens the console output in each case,
// so expected texts are matched from byte 0. It must stay defined above tiny_transcript, which is
// built from it during initialisation in order of definition.
const std::string prompt =
    "What is the name of the input file containing the \n"
    "quad structural data? \n";

// The echo of the 2 x 1 element plate of tiny_spec(): post file first, then
// principal results, then the input file. Written out by hand from the
// files that qdgen writes for it (see the file texts in the generator test).
const std::string tiny_transcript =
    prompt +
    // header echo of the input file, then of the post file
    "2 6 1 0 1\n "
    "2 6 1 0 1\n "
    // post file, common sections
    "number of elements:2 nodes:6 materials:1 modes:0 dof:12 \n "
    "Plane Theory :1 \n "
    "\n"
    "material (  0) Emod, nu, density 200000.0000    0.3000    7.8500\n "
    "\n"
    "connectivity for element (   0)    0    1    4    3  with matl   0\n"
    "connectivity for element (   1)    1    2    5    4  with matl   0\n"
    "\n"
    "coordinate (0) coordinates    0.0069   -0.0045 \n"
    "coordinate (1) coordinates    4.9619   -0.0523 \n"
    "coordinate (2) coordinates    9.9469   -0.1600 \n"
    "coordinate (3) coordinates   -0.0069    4.9955 \n"
    "coordinate (4) coordinates    5.0381    4.9478 \n"
    "coordinate (5) coordinates   10.0531    4.8400 \n"
    "\n"
    "node (   0) has an x prescribed displacement of:   6.875000e-03\n"
    "node (   1) has an x prescribed displacement of:  -3.812500e-02\n"
    "node (   2) has an x prescribed displacement of:  -5.312500e-02\n"
    "node (   3) has an x prescribed displacement of:  -6.875000e-03\n"
    "node (   4) has an x prescribed displacement of:   3.812500e-02\n"
    "node (   5) has an x prescribed displacement of:   5.312500e-02\n"
    "node (  -1) has an x prescribed displacement of: "
    "\n\n"
    "node (   0) has an y prescribed displacement of:  -4.500000e-03\n"
    "node (   1) has an y prescribed displacement of:  -5.225000e-02\n"
    "node (   2) has an y prescribed displacement of:  -1.600000e-01\n"
    "node (   3) has an y prescribed displacement of:  -4.500000e-03\n"
    "node (   4) has an y prescribed displacement of:  -5.225000e-02\n"
    "node (   5) has an y prescribed displacement of:  -1.600000e-01\n"
    "node (  -1) has an y prescribed displacement of: "
    "\n\n"
    "force vector for node: (   2)          0.0000        -500.0000 \n"
    "force vector for node: (   5)          0.0000        -500.0000 \n"
    "force vector for node: (  -1)"
    "\n\n"
    "stress for node: (   0) -2.40000e+03  0.00000e+00  0.00000e+00\n"
    "stress for node: (   1) -1.20000e+03  0.00000e+00  0.00000e+00\n"
    "stress for node: (   2)  0.00000e+00  0.00000e+00  0.00000e+00\n"
    "stress for node: (   3)  2.40000e+03  0.00000e+00  0.00000e+00\n"
    "stress for node: (   4)  1.20000e+03  0.00000e+00  0.00000e+00\n"
    "stress for node: (   5)  0.00000e+00  0.00000e+00  0.00000e+00\n"
    "stress for node: (  -1)"
    "\n\n\n\n"
    // post file, principal results
    "principal stress for node: (   0)  0.00000e+00 -2.40000e+03\n"
    "principal stress for node: (   1)  0.00000e+00 -1.20000e+03\n"
    "principal stress for node: (   2)  0.00000e+00  0.00000e+00\n"
    "principal stress for node: (   3)  2.40000e+03  0.00000e+00\n"
    "principal stress for node: (   4)  1.20000e+03  0.00000e+00\n"
    "principal stress for node: (   5)  0.00000e+00  0.00000e+00\n"
    "principal stress for node: (  -1)"
    "\n\n"
    "strain for node: (   0) -1.20000e-02  3.60000e-03  0.00000e+00\n"
    "strain for node: (   1) -6.00000e-03  1.80000e-03  0.00000e+00\n"
    "strain for node: (   2)  0.00000e+00  0.00000e+00  0.00000e+00\n"
    "strain for node: (   3)  1.20000e-02 -3.60000e-03  0.00000e+00\n"
    "strain for node: (   4)  6.00000e-03 -1.80000e-03  0.00000e+00\n"
    "strain for node: (   5)  0.00000e+00  0.00000e+00  0.00000e+00\n"
    "strain for node: (  -1)"
    "\n\n"
    "principal strain for node: (   0)  3.60000e-03 -1.20000e-02\n"
    "principal strain for node: (   1)  1.80000e-03 -6.00000e-03\n"
    "principal strain for node: (   2)  0.00000e+00  0.00000e+00\n"
    "principal strain for node: (   3)  1.20000e-02 -3.60000e-03\n"
    "principal strain for node: (   4)  6.00000e-03 -1.80000e-03\n"
    "principal strain for node: (   5)  0.00000e+00  0.00000e+00\n"
    "principal strain for node: (  -1)"
    "\n\n"
    // input file, common sections; its nodal stresses are not read
    "number of elements:2 nodes:6 materials:1 modes:0 dof:12 \n "
    "Plane Theory :1 \n "
    "\n"
    "material (  0) Emod, nu, density 200000.0000    0.3000    7.8500\n "
    "\n"
    "connectivity for element (   0)    0    1    4    3  with matl   0\n"
    "connectivity for element (   1)    1    2    5    4  with matl   0\n"
    "\n"
    "coordinate (0) coordinates    0.0000    0.0000 \n"
    "coordinate (1) coordinates    5.0000    0.0000 \n"
    "coordinate (2) coordinates   10.0000    0.0000 \n"
    "coordinate (3) coordinates    0.0000    5.0000 \n"
    "coordinate (4) coordinates    5.0000    5.0000 \n"
    "coordinate (5) coordinates   10.0000    5.0000 \n"
    "\n"
    "node (   0) has an x prescribed displacement of:   6.875000e-03\n"
    "node (   3) has an x prescribed displacement of:  -6.875000e-03\n"
    "node (  -1) has an x prescribed displacement of: "
    "\n\n"
    "node (   0) has an y prescribed displacement of:  -4.500000e-03\n"
    "node (   3) has an y prescribed displacement of:  -4.500000e-03\n"
    "node (  -1) has an y prescribed displacement of: "
    "\n\n"
    "force vector for node: (   2)          0.0000        -500.0000 \n"
    "force vector for node: (   5)          0.0000        -500.0000 \n"
    "force vector for node: (  -1)"
    "\n\n"
    "\n\n\n\n";

// Only the element counts are set here; the other fields keep the PlateSpec defaults, and
// tiny_transcript depends on them too. The 10 by 5 coordinates, the single material and the zero
// modes in the echo all come from defaults, so changing one of those means rewriting the
// transcript.
PlateSpec tiny_spec()
{
    PlateSpec spec;
    // 2 x 1 elements have (2 + 1) * (1 + 1) = 6 nodes and so 12 degrees of freedom, the counts in
    // the transcript's header lines.
    spec.nx = 2;
    spec.ny = 1;
    return spec;
}

// The first difference between two texts, shown with its surroundings.
std::string first_difference(const std::string& want, const std::string& got)
{
    // The scan stops at the end of the shorter text, so a truncated echo is reported at the byte
    // where it breaks off: "abc" against "ab" gives 2.
    std::size_t i = 0;
    while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
    // Up to 80 bytes of context before the difference: i = 100 starts at 20, i = 50 at 0. The test
    // comes before the subtraction because an unsigned 50 - 80 would wrap to a huge offset.
    const std::size_t from = i > 80 ? i - 80 : 0;
    // from is never beyond i, and i never beyond either length, so neither substr can throw, even
    // when one text is empty.
    return "first difference at byte " + std::to_string(i) + "\n--- expected ---\n" + want.substr(from, 200) +
           "\n--- got ---\n" + got.substr(from, 200);
}

// The name sits at the right of a field 30 wide: the ten letters of "nosuchbeam" follow the
// separating space and 20 blanks of padding.
TEST(Startup, MissingFileIsReportedRightAlignedAndEndsWithStatus1)
{
    e2e::Session s;
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.start()) << s.error();
    ASSERT_TRUE(s.wait_for_output(prompt)) << s.error() << "\n" << s.output();
    ASSERT_TRUE(s.send("nosuchbeam\n"));
    // The time limit turns a hang into a failure: no exit within 20 s leaves the optional empty,
    // which must be ruled out before it is dereferenced below.
    const auto status = s.wait_exit(20s);
    ASSERT_TRUE(status.has_value()) << s.error();
    EXPECT_EQ(*status, 1);
    // Equality over the whole output also proves that nothing else is printed between the prompt
    // and the exit.
    EXPECT_EQ(s.output(), prompt + "Can't find file                     nosuchbeam\n");
    // A failed open must not leave a qdview.dat behind; a successful load does write one, as the
    // tiny model run checks.
    EXPECT_FALSE(s.file_exists("qdview.dat"));
}

TEST(Startup, EndOfInputAtThePromptDoesNotHang)
{
    e2e::Session s;
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.start()) << s.error();
    ASSERT_TRUE(s.wait_for_output(prompt)) << s.error();
    // Closing the pipe without sending a newline makes the program meet end of input, not an empty
    // line. Waiting for the prompt first puts that moment at the question for the name.
    s.close_input();
    const auto status = s.wait_exit(20s);
    ASSERT_TRUE(status.has_value()) << s.error() << "\n" << s.output();
    EXPECT_EQ(*status, 1);
    // No name is a name that cannot be opened: an empty field of 30 blanks.
    EXPECT_EQ(s.output(), prompt + "Can't find file " + std::string(30, ' ') + "\n");
}

// A small model answered through the pipe: the whole echo, both windows,
// qdview.dat; then the key given ends the program with the status given.
void run_tiny_model_and_quit(const std::string& keysym, int expected_status)
{
    // A failing ASSERT returns from this helper only, not from the test that called it, and needs
    // the helper to return void. Both callers therefore do nothing after the call.
    e2e::Session s;
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.write_model(tiny_spec(), "tiny")) << s.error();
    ASSERT_TRUE(s.start()) << s.error();
    ASSERT_TRUE(s.send("tiny\n"));

    // This title is also the beginning of the control panel's title. The sizes checked below
    // differ, 320 x 320 against 350 x 700, so mistaking one window for the other would show there.
    const e2e::WindowId mesh = s.wait_for_window("TELDRA", 30s);
    ASSERT_NE(mesh, 0u) << s.error() << "\n" << s.output();
    const e2e::WindowId panel = s.wait_for_window("TELDRA Control Panel", 30s);
    ASSERT_NE(panel, 0u) << s.error() << "\n" << s.output();
    EXPECT_EQ(s.window_size(mesh), std::make_pair(320, 320));
    EXPECT_EQ(s.window_size(panel), std::make_pair(350, 700));
    // The panel spans x from 0 to 350 and the mesh window begins at 400, so the two do not
    // overlap.
    EXPECT_EQ(s.window_position(mesh), std::make_pair(400, 215));
    EXPECT_EQ(s.window_position(panel), std::make_pair(0, 0));

    // The whole echo is out before the event loop runs.
    const std::string out = s.output();
    // Only the leading part is compared, so text printed after the echo is allowed; an output that
    // is too short still fails. The macro gets a plain bool, so a failure prints the short
    // excerpt, not both full texts.
    EXPECT_TRUE(out.compare(0, tiny_transcript.size(), tiny_transcript) == 0)
        << first_difference(tiny_transcript, out);
    EXPECT_TRUE(s.file_exists("qdview.dat"));

    // The mesh must have been drawn before the key goes to its window.
    ASSERT_TRUE(s.wait_drawn(mesh, 20s)) << s.error();
    ASSERT_TRUE(s.key(mesh, keysym)) << s.error();
    const auto status = s.wait_exit(20s);
    ASSERT_TRUE(status.has_value()) << s.error();
    EXPECT_EQ(*status, expected_status);
}

TEST(Startup, TinyModelEchoWindowsAndEscapeEndsWithStatus0) { run_tiny_model_and_quit("Escape", 0); }

// "q" shares its status 1 with the missing file case, while Escape gives 0, so the status tells
// the two keys apart.
TEST(Startup, TinyModelEchoWindowsAndQEndsWithStatus1) { run_tiny_model_and_quit("q", 1); }

}  // namespace

namespace {

// The picture saved with "y" is the picture on the screen: what the X server
// holds for the mesh window, row for row and pixel for pixel.
TEST(Startup, SavedPictureIsWhatTheMeshWindowShows)
{
    e2e::Session s;
    ASSERT_TRUE(s.ok()) << s.error();
    PlateSpec spec;
    spec.nx = 8;
    spec.ny = 3;
    spec.materials = 2;
    ASSERT_TRUE(s.write_model(spec, "plate")) << s.error();
    ASSERT_TRUE(s.start()) << s.error();
    ASSERT_TRUE(s.send("plate\n"));
    const e2e::WindowId mesh = s.wait_for_window("TELDRA", 30s);
    ASSERT_NE(mesh, 0u) << s.error() << "\n" << s.output();
    // The grab below is the reference picture, so it must not be taken from a half-drawn window.
    ASSERT_TRUE(s.wait_drawn(mesh, 20s)) << s.error();
    // Taken before "y" is pressed: the comparison relies on the picture staying the same between
    // this grab and the save.
    const e2e::Image shown = s.grab(mesh);
    ASSERT_TRUE(s.key(mesh, "y")) << s.error();
    // The full size is 18 bytes of TGA header plus 320 * 320 pixels of 3 bytes, 307218 in all.
    // Waiting for it keeps read_tga from seeing a partly written file.
    ASSERT_TRUE(s.wait_for_file("Screen.tga", 18 + 320 * 320 * 3, 20s)) << s.error();
    std::string why;
    const e2e::Image saved = e2e::read_tga(s.path("Screen.tga"), &why);
    ASSERT_FALSE(saved.empty()) << why;
    ASSERT_EQ(saved.width, 320);
    ASSERT_EQ(saved.height, 320);
    // Without this, two equally blank pictures would pass the comparison that follows.
    EXPECT_GT(saved.distinct_colors(), 3u);  // a coloured mesh, not a blank frame
    // Byte equality covers row order and channel order as well as colours. Comparing inside
    // EXPECT_TRUE keeps the 307200 byte arrays out of the failure message.
    EXPECT_TRUE(saved.rgb == shown.rgb) << "Screen.tga differs from the window's picture";
    ASSERT_TRUE(s.key(mesh, "Escape")) << s.error();
    // The optional is compared directly: an empty one is unequal to 0, so a timeout fails here
    // too.
    EXPECT_EQ(s.wait_exit(20s), 0);
}

}  // namespace
