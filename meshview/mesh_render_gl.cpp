// The mesh window's frame: model transform, markers, and the elements of the
// deformed and undeformed meshes, coloured by band or lit.
#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "analysis/analysis_state.h"
#include "meshview/frame_log.h"
#include "meshview/mesh_arrays.h"
#include "meshview/mesh_window.h"
#include "meshview/render.h"
#include "meshview/view_state.h"

int immediate_mesh_path = 0;

namespace {

const GLfloat mesh_diffuse[4] = {0.5f, 1.0f, 1.0f, 0.0f};
GLfloat before_line_color[3] = {0.0f, 0.0f, 0.0f};

// Index arrays live as long as the mesh they were built from.
mesh_indices cached;
const int* cached_connectivity = nullptr;
int cached_elements = -1, cached_nodes = -1;
std::vector<float> node_rgb;  // per-node colours of the current result code

const mesh_indices& mesh_index_arrays()
{
    if (!cached.built || cached.generation != model_generation || cached_connectivity != connectivity ||
        cached_elements != element_count || cached_nodes != node_count) {
        build_mesh_indices(connectivity, element_count, node_count, cached);
        cached.generation = model_generation;
        cached_connectivity = connectivity;
        cached_elements = element_count;
        cached_nodes = node_count;
        if (cached.first_bad_element >= 0)
            std::printf(" Element %d refers to a node outside 0 to %d: such elements are not drawn \n",
                        cached.first_bad_element, node_count - 1);
    }
    return cached;
}

struct meshes {
    bool after;
    bool before;
};

// A mesh without coordinates is never drawn; its flag is cleared for good.
meshes correct_mesh_flags()
{
    if (!(after_flag == 1 && post_flag == 1)) after_flag = 0;
    if (!(before_flag == 1 && input_flag == 1)) before_flag = 0;
    before_line_color[2] = solid_flag == 1 ? 0.0f : 1.0f;
    if (connectivity == nullptr || coords_after == nullptr || coords_before == nullptr) return {false, false};
    return {after_flag == 1, before_flag == 1};
}

void corner(const double* p, const int* band)
{
    if (band != nullptr) glColor3fv(band_colors[*band]);
    glVertex3d(p[0], p[1], p[2]);
}

// One element as two triangle batches and a closed outline; bands null in lit mode.
void immediate_element(const double (&p)[4][3], const int* bands, const GLfloat* line_color)
{
    if (solid_flag == 1) {
        glBegin(GL_TRIANGLES);
        glNormal3f(0.0f, 0.0f, -1.0f);
        corner(p[0], bands ? &bands[0] : nullptr);
        corner(p[3], bands ? &bands[3] : nullptr);
        corner(p[1], bands ? &bands[1] : nullptr);
        glEnd();
        glBegin(GL_TRIANGLES);
        glNormal3f(0.0f, 0.0f, -1.0f);
        corner(p[2], bands ? &bands[2] : nullptr);
        corner(p[1], bands ? &bands[1] : nullptr);
        corner(p[3], bands ? &bands[3] : nullptr);
        glEnd();
    }
    glColor3fv(line_color);
    glBegin(GL_LINE_LOOP);
    for (int j : {3, 2, 1, 0}) glVertex3d(p[j][0], p[j][1], p[j][2]);
    glEnd();
}

// Element by element, as the reference drawing.
void immediate_meshes(meshes drawn, bool lit)
{
    const mesh_indices& idx = mesh_index_arrays();
    for (int e : idx.elements) {
        double a[4][3], b[4][3];
        int c[4];
        for (int j = 0; j < 4; ++j) {
            const long m = connectivity[4L * e + j];
            a[j][0] = coords_after[2 * m], a[j][1] = coords_after[2 * m + 1], a[j][2] = 0.0;
            b[j][0] = coords_before[2 * m], b[j][1] = coords_before[2 * m + 1], b[j][2] = 0.0;
            c[j] = lit ? 0 : corner_band(color_choice, e, j, static_cast<int>(m));
        }
        if (drawn.after) immediate_element(a, lit ? nullptr : c, black_color);
        if (!lit && before_plain_flag == 1) c[0] = c[1] = c[2] = c[3] = 8;
        if (drawn.before) immediate_element(b, lit ? nullptr : c, before_line_color);
    }
}

enum class fill { none, plain, by_node, by_runs };

// One mesh from the shared nodes: all its triangles, then all its outlines.
void array_mesh(const double* xy, fill how, const std::vector<colour_run>& runs, const GLfloat* line_color)
{
    const mesh_indices& idx = cached;
    const GLsizei slots = static_cast<GLsizei>(idx.elements.size());
    const GLuint last = node_count > 0 ? static_cast<GLuint>(node_count - 1) : 0;
    // The index range spares the driver a scan for the smallest and largest index.
    auto draw = [last](GLenum mode, GLsizei count, const GLuint* first) {
        glDrawRangeElements(mode, 0, last, count, GL_UNSIGNED_INT, first);
    };
    glVertexPointer(2, GL_DOUBLE, 0, xy);
    if (solid_flag == 1) {
        glNormal3f(0.0f, 0.0f, -1.0f);
        switch (how) {
        case fill::none:
            draw(GL_TRIANGLES, 6 * slots, idx.triangles.data());
            break;
        case fill::plain:
            glColor3fv(band_colors[8]);
            draw(GL_TRIANGLES, 6 * slots, idx.triangles.data());
            break;
        case fill::by_node:
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(3, GL_FLOAT, 0, node_rgb.data());
            draw(GL_TRIANGLES, 6 * slots, idx.triangles.data());
            glDisableClientState(GL_COLOR_ARRAY);
            break;
        case fill::by_runs:
            // Runs in element order keep a later element drawn over an earlier one.
            for (const colour_run& r : runs) {
                glColor3fv(band_colors[r.band]);
                draw(GL_TRIANGLES, 6 * r.count, idx.triangles.data() + 6L * r.first);
            }
            break;
        }
    }
    glColor3fv(line_color);
    draw(GL_LINES, 8 * slots, idx.outlines.data());
}

void array_meshes(meshes drawn, bool lit)
{
    const mesh_indices& idx = mesh_index_arrays();
    if (idx.elements.empty()) return;
    fill colours = fill::none;
    std::vector<colour_run> runs;
    if (!lit && solid_flag == 1) {
        if (code_colours_by_node(color_choice)) {
            colours = fill::by_node;
            nodal_colours(idx, color_choice, node_count, node_rgb);
        } else {
            colours = fill::by_runs;
            runs = colour_runs(idx, color_choice);
        }
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    if (drawn.after) array_mesh(coords_after, colours, runs, black_color);
    if (!lit && before_plain_flag == 1 && colours != fill::none) colours = fill::plain;
    if (drawn.before) array_mesh(coords_before, colours, runs, before_line_color);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void draw_elements(meshes drawn, bool lit)
{
    if (!drawn.after && !drawn.before) return;
    if (immediate_mesh_path == 1)
        immediate_meshes(drawn, lit);
    else
        array_meshes(drawn, lit);
}

void node_point(const double* xy)
{
    if (node_choice < 0 || node_choice >= node_count) return;  // no such node: nothing to mark
    const long m = node_choice;
    glColor3fv(yellow_color);
    glBegin(GL_POINTS);
    glVertex3f(static_cast<float>(xy[2 * m]), static_cast<float>(xy[2 * m + 1]), 0.0f);
    glEnd();
}

}  // namespace

void draw_mesh_bands()
{
    const meshes drawn = correct_mesh_flags();
    draw_elements(drawn, false);
    if (color_choice == code_node) {
        glPointSize(8.0f);
        if (drawn.after) node_point(coords_after);
        if (drawn.before) node_point(coords_before);
    }
}

void draw_mesh_lit()
{
    const meshes drawn = correct_mesh_flags();
    glMaterialfv(GL_FRONT, GL_DIFFUSE, mesh_diffuse);
    draw_elements(drawn, true);
}

void draw_mesh_frame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(static_cast<float>(pos_x), static_cast<float>(pos_y), static_cast<float>(pos_z));
    glRotatef(static_cast<float>(angle_x), 1.0f, 0.0f, 0.0f);
    glRotatef(static_cast<float>(angle_y), 0.0f, 1.0f, 0.0f);
    glRotatef(static_cast<float>(angle_z), 0.0f, 0.0f, 1.0f);
    glPointSize(8.0f);
    if (axes_flag == 1) glCallList(axes_list);
    const boundary_set b = current_boundary_set();
    if (applied_disp_flag == 1) {
        if (before_flag == 1) glCallList(prescribed_disp_list);
        if (after_flag == 1 && coords_after != nullptr) draw_prescribed(b, coords_after);
    }
    if (applied_force_flag == 1) {
        if (before_flag == 1) glCallList(force_list);
        if (after_flag == 1 && coords_after != nullptr && force_arrow_tails != nullptr)
            draw_forces(b, coords_after, force_arrow_tails);
    }
    glPushMatrix();
    glLineWidth(2.0f);
    if (lit_flag == 1)
        draw_mesh_lit();
    else
        draw_mesh_bands();
    glPopMatrix();
    glFlush();
}

void mesh_display()
{
    if (!frame_log_enabled()) {
        draw_mesh_frame();
        glutSwapBuffers();
        return;
    }
    // Timed to the end of the GL work, not to when the driver accepted the commands.
    const auto start = std::chrono::steady_clock::now();
    draw_mesh_frame();
    glutSwapBuffers();
    glFinish();
    frame_log_write(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
}
