// The line window's callbacks: the plot with the panel's stroke font, "y"
// saves Line.png, "p" asks for the number of points, the colour keys choose
// the component as in the mesh window.
#include <GL/freeglut.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lineplot/line_plot_scene.h"
#include "lineplot/line_window.h"
#include "meshview/line_tool.h"
#include "meshview/mesh_arrays.h"
#include "meshview/mesh_keys.h"
#include "meshview/png_image.h"
#include "meshview/prompts.h"
#include "meshview/vector_file.h"
#include "meshview/view_state.h"
#include "model/model_store.h"
#include "model/safe_write.h"

int line_window = 0;
int line_window_width = line_plot_width, line_window_height = line_plot_height;

namespace {

constexpr double stroke_advance = 104.76;  // font units from one character of the stroke font to the next

void draw_text(const plot_text& t)
{
    const double s = plot_char_advance / stroke_advance;
    glPushMatrix();
    glTranslated(t.left(), t.baseline, 0.0);
    glScaled(s, s, 1.0);
    for (const char c : t.text) glutStrokeCharacter(GLUT_STROKE_MONO_ROMAN, c);
    glPopMatrix();
}

void draw_window_plot()
{
    const line_plot p = current_line_plot(line_window_width, line_window_height);
    draw_line_plot(p);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, p.width, 0.0, p.height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1.0f, 1.0f, 1.0f);
    glLineWidth(1.0f);
    for (const plot_text& t : p.texts) draw_text(t);
}

void line_display()
{
    draw_window_plot();
    glutSwapBuffers();
}

void line_reshape(int width, int height)
{
    line_window_width = width, line_window_height = height;
    glViewport(0, 0, width, height);
}

// Line.png: the window as it shows now, drawn again into the back buffer and
// read before any swap; then Line.pdf of the same plot.
void save_line_png()
{
    const int w = line_window_width, h = line_window_height;
    std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    draw_window_plot();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    std::string error;
    const std::vector<std::uint8_t> bytes = png_bytes(w, h, flip_rows(w, h, rgb.data()).data(), &error);
    if (bytes.empty() ||
        !write_file_atomically("Line.png", {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, &error))
        std::printf(" Could not save Line.png: %s \n", error.c_str());
    else
        std::printf(" Line.png saved\n");
    // The same plot as vector graphics, its texts in the font qdrender's plots use.
    if (!write_vector_picture(line_plot_scene(current_line_plot(w, h)), picture_format::pdf, "Line.pdf", &error))
        std::printf(" Could not save Line.pdf: %s \n", error.c_str());
    else
        std::printf(" Line.pdf saved\n");
    std::fflush(stdout);
}

// The number of points, asked on the console like the node prompt; the line is sampled again.
void points_prompt()
{
    std::fputs("\n How many points along the line?\n", stdout);
    std::fflush(stdout);
    const prompt_answer a = read_prompt_answer(stdin);
    if (a.kind != answer_kind::number || a.value < 2 || a.value > max_line_points) {
        std::printf(" The line keeps its %d points (2 to %d)\n", line_points, max_line_points);
        std::fflush(stdout);
        return;
    }
    line_points = static_cast<int>(a.value);
    std::string error;
    if (line_active() && write_line_csv("Line.csv", &error))
        std::printf("%s\n", line_csv_written_text().c_str());
    else if (line_active())
        std::printf(" Could not save Line.csv: %s \n", error.c_str());
    std::fflush(stdout);
}

void line_keyboard(unsigned char key, int, int)
{
    if (key == 'y') {
        save_line_png();
        return;
    }
    if (key == 'p') {
        points_prompt();
    } else if (key != 0 && std::strchr("12345!@#$%0-", key) != nullptr) {
        apply_key(key);  // a colour key: the component of the mesh window and of the plot
        finish_key();
    } else {
        return;
    }
    glutPostRedisplay();
    if (mesh_window != 0) glutPostWindowRedisplay(mesh_window);
}

// Closed by the window manager: the line goes with its plot, and the
// program goes on; the next line opens a new window.
void line_close()
{
    if (run_ending == 1) return;
    line_window = 0;
    if (line_active()) line_key();
    if (mesh_window != 0) glutPostWindowRedisplay(mesh_window);
}

void open_line_window()
{
    const int previous = glutGetWindow();
    glutInitWindowSize(line_plot_width, line_plot_height);
    glutInitWindowPosition(400, 570);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    line_window = glutCreateWindow("TELDRA Line");
    glutDisplayFunc(line_display);
    glutReshapeFunc(line_reshape);
    glutKeyboardFunc(line_keyboard);
    glutCloseFunc(line_close);
    if (previous != 0) glutSetWindow(previous);
}

// What the window shows, to redraw it only when that changes.
struct shown_state {
    int active = -1;
    line_segment ends;
    int points = 0, code = 0;
    const double* xy = nullptr;
    unsigned model = 0, shape = 0, bands = 0;
    bool operator==(const shown_state& o) const
    {
        return active == o.active && ends.x0 == o.ends.x0 && ends.y0 == o.ends.y0 && ends.x1 == o.ends.x1 &&
               ends.y1 == o.ends.y1 && points == o.points && code == o.code && xy == o.xy && model == o.model &&
               shape == o.shape && bands == o.bands;
    }
};
shown_state shown;

}  // namespace

void line_window_follow()
{
    shown_state now;
    now.active = line_active() ? 1 : 0;
    if (now.active == 1) {
        now.ends = line_ends, now.points = line_points, now.code = color_choice, now.xy = line_coords();
        now.model = model_generation, now.shape = shape_generation, now.bands = band_generation;
    }
    if (now == shown) return;
    const bool was_active = shown.active == 1;
    shown = now;
    if (now.active == 1 && line_window == 0) {
        open_line_window();
        return;
    }
    if (line_window == 0) return;
    const int previous = glutGetWindow();
    glutSetWindow(line_window);
    if (now.active == 1 && !was_active) glutShowWindow();
    if (now.active == 0) glutHideWindow();
    if (previous != 0) glutSetWindow(previous);
    glutPostWindowRedisplay(line_window);
}
