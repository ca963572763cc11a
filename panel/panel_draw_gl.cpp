// Drawing of the control panel: the text rows in white with the chosen items
// in yellow, the value cells, and the colour scale with its eight swatches.
#include <GL/freeglut.h>

#include <string>

#include "analysis/analysis_state.h"
#include "meshview/view_state.h"
#include "model/steps.h"
#include "panel/panel_state.h"

void draw_stroke_text(const char* text)
{
    for (const char* c = text; *c; ++c) glutStrokeCharacter(GLUT_STROKE_MONO_ROMAN, *c);
}

void panel_init()
{
    glShadeModel(GL_FLAT);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
}

void panel_reshape(int width, int height)
{
    panel_layout_reshape(width, height);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, static_cast<double>(width), 0.0, static_cast<double>(height));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

namespace {

// Places the origin at the left end of row r's baseline, at text scale.
void start_row(int r, int x = 0, int lift = 0)
{
    glLoadIdentity();
    glTranslatef(static_cast<float>(x), static_cast<float>(row_baseline[r] + lift), 0.0f);
    glScalef(static_cast<float>(panel_text_scale), static_cast<float>(panel_text_scale), 1.0f);
}

void draw_row(int r, const char* third = nullptr)
{
    start_row(r);
    draw_stroke_text(panel_text[r][0]);
    draw_stroke_text(panel_text[r][1]);
    if (third) draw_stroke_text(third);
}

// First string yellow while lit (per the given flag), the second always white.
void draw_lit_row(int r, bool first_lit, bool second_lit = false)
{
    start_row(r);
    glColor3fv(first_lit ? yellow_color : white_color);
    draw_stroke_text(panel_text[r][0]);
    glColor3fv(second_lit ? yellow_color : white_color);
    draw_stroke_text(panel_text[r][1]);
}

}  // namespace

void panel_display()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glColor3fv(white_color);

    panel_layout_redraw();

    draw_row(0);
    draw_row(1);
    for (int r = 2; r <= 8; ++r) draw_lit_row(r, row_lit[r]);
    glColor3fv(white_color);
    draw_row(9);
    draw_row(10);
    for (int r = 11; r <= 13; ++r) draw_row(r, angle_cells[r - 11]);
    draw_row(14);
    draw_row(15);
    for (int r = 16; r <= 18; ++r) draw_row(r, position_cells[r - 16]);
    for (int r = 19; r <= 21; ++r) draw_row(r);
    // Under ANALYSIS OPTIONS: the step shown, "mode 2 of 3".
    const std::string step = shown_step_label();
    draw_row(22, step.empty() ? nullptr : ("     " + step).c_str());
    glColor3fv(white_color);
    for (int r = 23; r <= 25; ++r) draw_lit_row(r, row_lit[r]);
    glColor3fv(white_color);
    draw_row(26, amplify_cell);
    draw_row(27);
    draw_row(28);
    for (int r = 29; r <= 35; ++r)
        draw_lit_row(r, row_lit[r] && stress_column_lit, row_lit[r] && strain_column_lit);
    glColor3fv(white_color);
    draw_row(36);
    draw_row(37);
    for (int r = 38; r <= 39; ++r) draw_lit_row(r, row_lit[r]);

    glColor3fv(white_color);
    start_row(27, scale_text_x, scale_title_y - row_baseline[27]);
    draw_stroke_text(scale_title);
    for (int k = 0; k < scale_label_count; ++k) {
        // Label baselines sit 10 pixels above their rows, level with the swatch edges.
        start_row(29 + k, scale_text_x, 10);
        draw_stroke_text(scale_labels[k]);
    }

    glLoadIdentity();
    glTranslatef(static_cast<float>(swatch_x), static_cast<float>(swatch_y), 0.0f);
    glScalef(static_cast<float>(panel_scale), static_cast<float>(panel_scale), 1.0f);
    for (int b = 0; b < band_count; ++b) {
        glColor3fv(band_colors[b]);
        glRectf(0.0f, 0.0f, 30.0f, 30.0f);
        if (b + 1 < band_count) glTranslatef(0.0f, 30.0f, 0.0f);
    }

    glPopMatrix();
    glutSwapBuffers();
}
