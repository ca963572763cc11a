// Axes, prescribed-displacement marks and force arrows: compiled into display
// lists for the undeformed mesh, drawn at once for the deformed one.
#include <GL/gl.h>

#include "analysis/analysis_state.h"
#include "meshview/render.h"
#include "meshview/view_state.h"

namespace {

// Colour of the markers while GL lighting is on, when glColor3fv has no effect unless colour
// material is enabled; with lighting off, the colours set before each group of vertices show
// instead.
const GLfloat marker_material[4] = {0.5f, 0.0f, 0.0f, 1.0f};

void set_marker_material() { glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, marker_material); }

// A null count reads as zero, so the drawing loops do not run and the node arrays are never
// touched.
int count_of(const int* count) { return count != nullptr ? *count : 0; }

// Marker positions go to GL in single precision.
void point_at(double x, double y) { glVertex3f(static_cast<float>(x), static_cast<float>(y), 0.0f); }

// prescribed_nodes interleaves two lists of separate lengths: entry 2k is the k-th node held in x,
// entry 2k + 1 the k-th held in y. With counts 2 and 1 the entries read are 0, 2 and 1. Node
// numbers are zero-based indices into the coordinate pairs of xy.
void prescribed_marks(boundary_set b, const double* xy)
{
    const float L = static_cast<float>(reference_length);
    const int nx = b.prescribed_counts ? b.prescribed_counts[0] : 0;
    const int ny = b.prescribed_counts ? b.prescribed_counts[1] : 0;
    set_marker_material();
    glLineWidth(4.0f);
    glBegin(GL_LINES);
    glColor3fv(white_color);
    for (int k = 0; k < nx; ++k) {
        const long m = b.prescribed_nodes[2 * k];
        point_at(xy[2 * m], xy[2 * m + 1]);
        point_at(xy[2 * m] - L, xy[2 * m + 1]);
    }
    glColor3fv(grey_color);
    for (int k = 0; k < ny; ++k) {
        const long m = b.prescribed_nodes[2 * k + 1];
        point_at(xy[2 * m], xy[2 * m + 1]);
        point_at(xy[2 * m], xy[2 * m + 1] - L);
    }
    glEnd();
    // The size has to be set between glEnd and glBegin, since GL rejects it inside a primitive. A
    // node held in both directions gets its dot twice at the same place.
    glPointSize(8.0f);
    glBegin(GL_POINTS);
    glColor3fv(blue_color);
    for (int k = 0; k < nx; ++k) {
        const long m = b.prescribed_nodes[2 * k];
        point_at(xy[2 * m], xy[2 * m + 1]);
    }
    for (int k = 0; k < ny; ++k) {
        const long m = b.prescribed_nodes[2 * k + 1];
        point_at(xy[2 * m], xy[2 * m + 1]);
    }
    glEnd();
}

// The tails are indexed by load k, the positions by node m, so two loads on one node keep separate
// arrows. The tails must have been computed from the same xy, or the arrows stretch between two
// shapes.
void force_arrows(boundary_set b, const double* xy, const double* tails)
{
    const int f = count_of(b.force_count);
    set_marker_material();
    glLineWidth(4.0f);
    glBegin(GL_LINES);
    glColor3fv(white_color);
    for (int k = 0; k < f; ++k) {
        const long m = b.force_nodes[k];
        point_at(xy[2 * m], xy[2 * m + 1]);
        point_at(tails[2 * k], tails[2 * k + 1]);
    }
    glEnd();
    glPointSize(8.0f);
    glBegin(GL_POINTS);
    glColor3fv(red_color);
    for (int k = 0; k < f; ++k) {
        const long m = b.force_nodes[k];
        point_at(xy[2 * m], xy[2 * m + 1]);
    }
    glEnd();
}

// Tails of the drawn arrows: each loaded node's position minus its arrow vector.
void set_force_tails(const double* xy)
{
    const int f = count_of(force_count);
    for (int k = 0; k < f; ++k) {
        const long m = force_nodes[k];
        // A node at (3, 2) with arrow vector (1, 0) gets its tail at (2, 2), so the arrow runs
        // along its vector and ends on the node.
        force_arrow_tails[2 * k] = xy[2 * m] - force_arrow_vectors[2 * k];
        force_arrow_tails[2 * k + 1] = xy[2 * m + 1] - force_arrow_vectors[2 * k + 1];
    }
}

// Ticks along an axis: its length over the spacing, truncated. A zero spacing
// (possible only in a hand-made state) gives none, and a mesh far larger than
// the widest spacing is capped: a million ticks would only merge into the axis
// line while costing the list gigabytes (and the int conversion would overflow).
int tick_count(double range, double spacing)
{
    constexpr int max_ticks = 10000;
    // Written as negated comparisons so that a NaN range or spacing also gives no ticks.
    if (!(spacing > 0.0) || !(range > 0.0)) return 0;
    const double n = range / spacing;
    // The cap is tested in double, before the conversion. A range of 10 with spacing 3 gives 3
    // ticks, at offsets 0, 3 and 6 from the start.
    return n >= max_ticks ? max_ticks : static_cast<int>(n);
}

}  // namespace

// The list records the vertex values of this moment, so it has to be built again when the axis
// limits, the ticks or reference_length change.
void build_axes_list(unsigned list)
{
    const float L = static_cast<float>(reference_length);
    glNewList(list, GL_COMPILE);
    // Saves the material, which glPopAttrib restores when the list runs. Line width, point size
    // and current colour are outside this group and stay as the list sets them.
    glPushAttrib(GL_LIGHTING_BIT);
    set_marker_material();

    glBegin(GL_LINES);
    glColor3fv(white_color);
    glVertex3f(static_cast<float>(axis_x_max), 0.0f, 0.0f);
    glVertex3f(static_cast<float>(axis_x_min), 0.0f, 0.0f);
    glColor3fv(grey_color);
    glVertex3f(0.0f, static_cast<float>(axis_y_max), 0.0f);
    glVertex3f(0.0f, static_cast<float>(axis_y_min), 0.0f);
    glColor3fv(black_color);
    glVertex3f(0.0f, 0.0f, static_cast<float>(axis_z_max));
    glVertex3f(0.0f, 0.0f, static_cast<float>(axis_z_min));
    glEnd();

    glPointSize(4.0f);
    glBegin(GL_POINTS);
    glColor3fv(black_color);
    const int n_x = tick_count(tick_x_range, tick_spacing);
    const int n_y = tick_count(tick_y_range, tick_spacing);
    for (int i = 0; i < n_x; ++i) glVertex3f(static_cast<float>(tick_x_start + i * tick_spacing), 0.0f, 0.0f);
    for (int i = 0; i < n_y; ++i) glVertex3f(0.0f, static_cast<float>(tick_y_start + i * tick_spacing), 0.0f);
    glEnd();

    // Letter X in the xz plane, beyond the end of its axis: with axis_x_max 10 and
    // reference_length 2 it spans x from 13 to 15.
    float a = static_cast<float>(axis_x_max + 1.5 * reference_length), b = a + L;
    glColor3fv(white_color);
    glBegin(GL_LINES);
    glVertex3f(b, 0.0f, 0.0f), glVertex3f(a, 0.0f, L);
    glVertex3f(a, 0.0f, 0.0f), glVertex3f(b, 0.0f, L);
    glEnd();

    // Letter Y in the xy plane: a stem of half the letter's height, then two arms from its top.
    a = static_cast<float>(axis_y_max + 1.5 * reference_length);
    const float h = 0.5f * L;
    glColor3fv(grey_color);
    glBegin(GL_LINES);
    glVertex3f(0.0f, a, 0.0f), glVertex3f(0.0f, a + h, 0.0f);
    glVertex3f(0.0f, a + h, 0.0f), glVertex3f(h, a + L, 0.0f);
    glVertex3f(0.0f, a + h, 0.0f), glVertex3f(-h, a + L, 0.0f);
    glEnd();

    // Letter Z in the xz plane; the comma runs the first assignment before b is computed from the
    // new a.
    a = static_cast<float>(axis_z_max + 1.5 * reference_length), b = a + L;
    glColor3fv(black_color);
    glBegin(GL_LINES);
    glVertex3f(0.0f, 0.0f, a), glVertex3f(L, 0.0f, a);
    glVertex3f(L, 0.0f, a), glVertex3f(0.0f, 0.0f, b);
    glVertex3f(0.0f, 0.0f, b), glVertex3f(L, 0.0f, b);
    glEnd();

    glPopAttrib();
    glEndList();
}

void build_prescribed_list(unsigned list, boundary_set b, const double* coords)
{
    glNewList(list, GL_COMPILE);
    glPushAttrib(GL_LIGHTING_BIT);
    prescribed_marks(b, coords);
    glPopAttrib();
    glEndList();
}

void draw_prescribed(boundary_set b, const double* coords) { prescribed_marks(b, coords); }

void build_force_list(unsigned list, boundary_set b, const double* coords, const double* tails)
{
    glNewList(list, GL_COMPILE);
    glPushAttrib(GL_LIGHTING_BIT);
    force_arrows(b, coords, tails);
    glPopAttrib();
    glEndList();
}

// set_force_tails must have run for these coords beforehand; nothing is recomputed here.
void draw_forces(boundary_set b, const double* coords, const double* tails) { force_arrows(b, coords, tails); }

// Needs a current GL context. Both shapes share the one force_arrow_tails array, so the order of
// the steps matters.
void build_display_lists()
{
    axes_list = glGenLists(1);
    build_axes_list(axes_list);
    const boundary_set b = current_boundary_set();
    if (input_flag == 1) {
        prescribed_disp_list = glGenLists(1);
        build_prescribed_list(prescribed_disp_list, b, coords_before);
        // Must come before build_force_list, which copies the tails into the list as it compiles.
        set_force_tails(coords_before);
        force_list = glGenLists(1);
        build_force_list(force_list, b, coords_before, force_arrow_tails);
    }
    // Overwrites the tails for drawing the deformed mesh; the compiled force list keeps the
    // undeformed ones.
    if (post_flag == 1) set_force_tails(coords_after);
}
