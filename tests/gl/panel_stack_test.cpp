// The panel's drawing in process: it leaves the model-view matrix and its
// stack as it found them, and paints the swatches where the layout puts them.
#include "tests/gl/render_fixture.h"

#include <GL/freeglut.h>

#include <cstring>

#include "panel/panel_state.h"

namespace {

TEST(PanelDrawing, RedisplaysLeaveTheModelViewStackAsFound)
{
    rendertest::gl_session();
    const int previous = glutGetWindow();
    glutInitWindowSize(350, 700);
    glutInitWindowPosition(0, 0);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    const int window = glutCreateWindow("TELDRA Control Panel");
    panel_init();
    glutDisplayFunc(panel_display);
    glutReshapeFunc(panel_reshape);
    for (int i = 0; i < 20; ++i) glutMainLoopEvent();  // mapped and reshaped
    glutSetWindow(window);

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

}  // namespace
