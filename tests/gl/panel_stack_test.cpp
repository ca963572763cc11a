// The panel's drawing in process: it leaves the model-view matrix and its
// stack as it found them, and paints the swatches where the layout puts them.
#include "tests/gl/render_fixture.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "panel/panel_state.h"

namespace {

// A panel window (350 x 700 unless asked), mapped and reshaped, made current.
int open_panel_window(int width = 350, int height = 700)
{
    rendertest::gl_session();
    glutInitWindowSize(width, height);
    glutInitWindowPosition(0, 0);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    const int window = glutCreateWindow("TELDRA Control Panel");
    panel_init();
    glutDisplayFunc(panel_display);
    glutReshapeFunc(panel_reshape);
    for (int i = 0; i < 20; ++i) glutMainLoopEvent();
    glutSetWindow(window);
    return window;
}

TEST(PanelDrawing, RedisplaysLeaveTheModelViewStackAsFound)
{
    const int previous = glutGetWindow();
    const int window = open_panel_window();

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3.0f, 4.0f, 0.0f);
    glPushMatrix();
    glScalef(2.0f, 2.0f, 1.0f);
    GLint depth_before = 0;
    GLfloat matrix_before[16];
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_before);
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix_before);

    for (int i = 0; i < 5; ++i) panel_display();

    GLint depth_after = 0;
    GLfloat matrix_after[16];
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_after);
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix_after);
    EXPECT_EQ(depth_after, depth_before);
    EXPECT_EQ(std::memcmp(matrix_after, matrix_before, sizeof matrix_before), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Back to a clean matrix: the swatch column starts at (290, 18) and is 30 wide.
    glPopMatrix();
    glLoadIdentity();
    panel_display();
    glFinish();
    glReadBuffer(GL_BACK);  // the software swap keeps the frame in the back buffer
    ASSERT_EQ(glutGet(GLUT_WINDOW_WIDTH), 350);
    ASSERT_EQ(glutGet(GLUT_WINDOW_HEIGHT), 700);
    unsigned char px[3];
    glReadPixels(305, 19, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 255);
    glReadPixels(305, 257, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
    glReadPixels(305, 17, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0] + px[1] + px[2], 0);
    glReadPixels(305, 258, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0] + px[1] + px[2], 0);

    glutDestroyWindow(window);
    if (previous) glutSetWindow(previous);
}

// The panel drawn from the current state, bottom row first.
std::vector<unsigned char> panel_pixels(int width = 350, int height = 700)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    panel_display();
    glFinish();
    glReadBuffer(GL_BACK);
    std::vector<unsigned char> frame(static_cast<std::size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    return frame;
}

// White pixels in [x0, x1] x [y0, y1] of a panel frame (drawing rows, y up).
int white_pixels(const std::vector<unsigned char>& frame, int x0, int x1, int y0, int y1)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const unsigned char* p = &frame[3 * (y * 350 + x)];
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++n;
        }
    return n;
}

// White pixels of the colour-scale texts (x 170 to 289) in drawing rows y0..y1.
int scale_text_pixels(const std::vector<unsigned char>& frame, int y0, int y1)
{
    return white_pixels(frame, 170, 289, y0, y1);
}

TEST(PanelDrawing, BoundaryNumbersStandBesideTheSwatchEdges)
{
    const int previous = glutGetWindow();
    const int window = open_panel_window();
    reset_view_state();
    for (int k = 0; k < 9; ++k) ux_bound[k] = -1.0 + 0.25 * k;
    color_choice = code_disp_x;
    panel_refresh();
    ASSERT_STREQ(scale_title, "disp X");

    const std::vector<unsigned char> frame = panel_pixels();

    // Label 2j stands on baseline 255 - 30 j, three pixels below the edge
    // 258 - 30 j between two swatches; digits rise about ten pixels. The odd
    // labels between them are blank, so the rows up to the next number are dark.
    for (int j = 0; j <= 8; ++j) {
        SCOPED_TRACE("label " + std::to_string(2 * j));
        const int baseline = 255 - 30 * j;
        EXPECT_GT(scale_text_pixels(frame, baseline - 1, baseline + 12), 20);
        // Above label 0 comes the title, whose "p" reaches down to 271.
        EXPECT_EQ(scale_text_pixels(frame, baseline + 13, j == 0 ? 270 : baseline + 28), 0);
    }
    EXPECT_EQ(scale_text_pixels(frame, 0, 13), 0);  // nothing below the lowest number
    // The title stands on row 27's baseline, 275; the texts of rows 26 and 28
    // end left of the colour scale.
    EXPECT_GT(scale_text_pixels(frame, 274, 287), 20);

    reset_view_state();
    glutDestroyWindow(window);
    if (previous) glutSetWindow(previous);
}

// Drawing rows y0..y1 of the colour-scale texts (x 170 to 289).
std::vector<unsigned char> scale_text_rows(const std::vector<unsigned char>& frame, int y0, int y1)
{
    std::vector<unsigned char> out;
    for (int y = y0; y <= y1; ++y) out.insert(out.end(), &frame[3 * (y * 350 + 170)], &frame[3 * (y * 350 + 290)]);
    return out;
}

// A boundary that is zero but for the rounding of the band additions is
// drawn exactly as a boundary of 0.0 is; its neighbours keep their digits.
TEST(PanelDrawing, ZeroBoundaryWithRoundingResidueIsDrawnAsZero)
{
    const int previous = glutGetWindow();
    const int window = open_panel_window();
    reset_view_state();
    color_choice = code_disp_x;
    const double width = (0.5 - -0.3 + 1.0e-20) * 0.125;
    ux_bound[0] = -0.3;
    for (int k = 1; k <= 8; ++k) ux_bound[k] = ux_bound[k - 1] + width;
    ASSERT_NE(ux_bound[3], 0.0);
    panel_refresh();
    const std::vector<unsigned char> residue = panel_pixels();
    ux_bound[3] = 0.0;
    panel_refresh();
    const std::vector<unsigned char> zero = panel_pixels();
    ux_bound[3] = 1.0e-3;
    panel_refresh();
    const std::vector<unsigned char> other = panel_pixels();

    // Boundary 3 is label 10, on baseline 255 - 30 * 5 = 105.
    EXPECT_TRUE(scale_text_rows(residue, 104, 117) == scale_text_rows(zero, 104, 117));
    EXPECT_FALSE(scale_text_rows(other, 104, 117) == scale_text_rows(zero, 104, 117)) << "the rows hold the label";
    EXPECT_TRUE(residue == zero);

    reset_view_state();
    glutDestroyWindow(window);
    if (previous) glutSetWindow(previous);
}

// A position too wide for the usual eight places stands one character apart
// from its label: the character after "Posit z:" (character 21 of row 18,
// x 220 to 230 on baseline 410) is blank, the value follows it.
TEST(PanelDrawing, WideValueCellKeepsAGapAfterItsLabel)
{
    const int previous = glutGetWindow();
    const int window = open_panel_window();
    reset_view_state();
    for (double z : {-12000.5, -1.5e7, 12345.67}) {
        SCOPED_TRACE(z);
        pos_z = z;
        panel_refresh();
        const std::vector<unsigned char> frame = panel_pixels();
        EXPECT_GT(white_pixels(frame, 200, 218, 407, 422), 5) << "the label's colon";
        EXPECT_EQ(white_pixels(frame, 221, 229, 405, 424), 0) << "the gap";
        EXPECT_GT(white_pixels(frame, 231, 260, 407, 422), 20) << "the value";
    }
    reset_view_state();
    glutDestroyWindow(window);
    if (previous) glutSetWindow(previous);
}

// At half the design size (350 x 350) the colour-scale title no longer shares a
// pixel row with the largest boundary below it; at the design size it stays on
// row 27's baseline (the swatch-edge test above).
TEST(PanelDrawing, HalfSizeTitleStandsClearOfTheFirstBoundary)
{
    const int previous = glutGetWindow();
    const int window = open_panel_window(350, 350);
    reset_view_state();
    for (int k = 0; k < 9; ++k) strain_bound[k][0] = 0.5 * k;
    color_choice = code_strain_xx;
    panel_refresh();
    panel_reshape(350, 350);
    const std::vector<unsigned char> with_title = panel_pixels(350, 350);
    char title[scale_title_size];
    std::memcpy(title, scale_title, sizeof title);
    scale_title[0] = '\0';
    const std::vector<unsigned char> without_title = panel_pixels(350, 350);
    std::memcpy(scale_title, title, sizeof title);

    // Rows (y up) of the title's own pixels and of the first label's digits, in the colour-scale column.
    auto lit = [](const std::vector<unsigned char>& f, int x, int y) {
        const unsigned char* p = &f[3 * (y * 350 + x)];
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    };
    const int label_baseline = row_baseline[29] + 10;
    int title_lowest = 350, label_highest = -1;
    for (int y = 0; y < 350; ++y)
        for (int x = scale_text_x; x < swatch_x; ++x) {
            if (lit(with_title, x, y) && !lit(without_title, x, y)) title_lowest = std::min(title_lowest, y);
            if (y >= label_baseline - 2 && y <= label_baseline + 8 && lit(without_title, x, y))
                label_highest = std::max(label_highest, y);
        }
    ASSERT_LT(title_lowest, 350) << "the title is drawn";
    ASSERT_GE(label_highest, label_baseline) << "the first boundary is drawn";
    EXPECT_GT(title_lowest, label_highest);

    reset_view_state();
    glutDestroyWindow(window);
    if (previous) glutSetWindow(previous);
}

}  // namespace
