// Drawing of the mesh window: the frame, the two element renderers, the
// markers, the GL set-up and the projection.
//
// Everything declared here needs only a current OpenGL context and calls no
// window-toolkit function, so another program can draw the mesh window's
// pictures into any context (an offscreen one, for instance). Given a loaded
// model (store, analysis and view state set as start-up sets them), one
// picture of width x height pixels is, in this order:
//
//   set_mesh_gl_state();          // light, depth test, background, shading
//   build_display_lists();        // once per loaded model
//   mesh_reshape(width, height);  // viewport and projection
//   draw_mesh_frame();            // the frame, into the current draw buffer
//
// The mesh window's own callbacks (mesh_window.h) wrap these with the toolkit's
// redisplay requests and buffer swaps.
#pragma once
#include "meshview/view_state.h"
#include "model/model_store.h"

// One frame into the back buffer without the swap: everything mesh_display draws.
void draw_mesh_frame();

void draw_mesh_bands();
void draw_mesh_lit();
// The line of values (or its first end while the second is chosen), if any.
void draw_line_over_mesh();

// The GL half of mesh_init: light 0, depth test, grey background, and lit flat
// or unlit smooth shading by lit_flag. The light's position is taken through
// the model-view matrix current at the call.
void set_mesh_gl_state();

// Records the window size and loads the viewport and the perspective frustum or
// the orthographic box by perspective_flag; leaves the model-view matrix current.
void mesh_reshape(int width, int height);

// Compiles the axes list, and with an input file the prescribed-displacement
// and force lists, then sets force_arrow_tails for the deformed mesh.
void build_display_lists();

void build_axes_list(unsigned list);
void build_prescribed_list(unsigned list, boundary_set boundaries, const double* coords);
void draw_prescribed(boundary_set boundaries, const double* coords);
void build_force_list(unsigned list, boundary_set boundaries, const double* coords, const double* tails);
void draw_forces(boundary_set boundaries, const double* coords, const double* tails);
