// Drawing of the mesh window: the frame, the two element renderers and the markers.
#pragma once
#include "meshview/view_state.h"
#include "model/model_store.h"

// One frame into the back buffer without the swap: everything mesh_display draws.
void draw_mesh_frame();

void draw_mesh_bands();
void draw_mesh_lit();

void build_axes_list(unsigned list);
void build_prescribed_list(unsigned list, boundary_set boundaries, const double* coords);
void draw_prescribed(boundary_set boundaries, const double* coords);
void build_force_list(unsigned list, boundary_set boundaries, const double* coords, const double* tails);
void draw_forces(boundary_set boundaries, const double* coords, const double* tails);
