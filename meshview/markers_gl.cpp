// Axes, prescribed-displacement marks and force arrows: compiled into display
// lists for the undeformed mesh, drawn at once for the deformed one.
#include <GL/gl.h>

#include <vector>

#include "analysis/analysis_state.h"
#include "meshview/markers.h"
#include "meshview/render.h"
#include "meshview/view_state.h"

namespace {

const GLfloat marker_material[4] = {0.5f, 0.0f, 0.0f, 1.0f};

void set_marker_material() { glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, marker_material); }

// The material, colour and sizes set here stay in GL afterwards, and a batch of size 0 draws with
// whatever width is current.
void draw_batches(const std::vector<marker_batch>& batches)
{
    set_marker_material();
    for (const marker_batch& b : batches) {
        if (b.size > 0) {
            if (b.points)
                glPointSize(b.size);
            else
                glLineWidth(b.size);
        }
        glColor3fv(b.rgb);
        glBegin(b.points ? GL_POINTS : GL_LINES);
        // Adding to i rather than subtracting from the unsigned size keeps an empty batch from
        // wrapping round; an incomplete last triple is skipped.
        for (std::size_t i = 0; i + 2 < b.xyz.size(); i += 3)
            glVertex3f(static_cast<float>(b.xyz[i]), static_cast<float>(b.xyz[i + 1]), static_cast<float>(b.xyz[i + 2]));
        glEnd();
    }
}

void compile(unsigned list, const std::vector<marker_batch>& batches)
{
    glNewList(list, GL_COMPILE);
    // The push and pop are recorded in the list, so each call of it restores the material. Line
    // width and point size are outside this group and carry over.
    glPushAttrib(GL_LIGHTING_BIT);
    draw_batches(batches);
    glPopAttrib();
    glEndList();
}

}  // namespace

void build_axes_list(unsigned list)
{
    std::vector<marker_batch> batches;
    axes_markers(batches);
    compile(list, batches);
}

void build_prescribed_list(unsigned list, boundary_set b, const double* coords)
{
    std::vector<marker_batch> batches;
    prescribed_markers(b, coords, batches);
    compile(list, batches);
}

// Makes the batches anew on each call, so the marks follow coordinates that change between frames,
// where a compiled list would keep the old ones.
void draw_prescribed(boundary_set b, const double* coords)
{
    std::vector<marker_batch> batches;
    prescribed_markers(b, coords, batches);
    draw_batches(batches);
}

void build_force_list(unsigned list, boundary_set b, const double* coords, const double* tails)
{
    std::vector<marker_batch> batches;
    force_markers(b, coords, tails, batches);
    compile(list, batches);
}

void draw_forces(boundary_set b, const double* coords, const double* tails)
{
    std::vector<marker_batch> batches;
    force_markers(b, coords, tails, batches);
    draw_batches(batches);
}

void build_display_lists()
{
    axes_list = glGenLists(1);
    build_axes_list(axes_list);
    const boundary_set b = current_boundary_set();
    if (input_flag == 1) {
        prescribed_disp_list = glGenLists(1);
        build_prescribed_list(prescribed_disp_list, b, coords_before);
        // The tails must be set before the force list is compiled from them.
        set_force_tails(coords_before);
        force_list = glGenLists(1);
        build_force_list(force_list, b, coords_before, force_arrow_tails);
    }
    // The force list already holds its own copy of the vertices, so the shared tails can now be
    // replaced by the deformed ones without moving the undeformed arrows.
    if (post_flag == 1) set_force_tails(coords_after);
}
