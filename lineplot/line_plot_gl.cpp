// The plot's lines and curve into the current GL context; the texts go to
// the caller, whose font they need (the window's stroke font, qdrender's own).
#include <GL/gl.h>

#include "lineplot/line_window.h"

void draw_line_plot(const line_plot& p)
{
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, p.width, p.height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, p.width, 0.0, p.height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    for (const plot_line& l : p.lines) {
        glColor3fv(l.rgb);
        glVertex2d(l.x0, l.y0);
        glVertex2d(l.x1, l.y1);
    }
    glEnd();
    glColor3f(1.0f, 1.0f, 1.0f);
    glLineWidth(2.0f);
    for (const std::vector<double>& run : p.curves) {
        if (run.size() == 2) {  // a point between two gaps
            glBegin(GL_LINES);
            glVertex2d(run[0] - 1.5, run[1]);
            glVertex2d(run[0] + 1.5, run[1]);
            glEnd();
            continue;
        }
        glBegin(GL_LINE_STRIP);
        for (std::size_t i = 0; i + 1 < run.size(); i += 2) glVertex2d(run[i], run[i + 1]);
        glEnd();
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}
