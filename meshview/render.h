// Drawing of the mesh window: the frame, the two element renderers and the markers.
#pragma once
#include "model/model_store.h"

// 1 = draw elements one by one in immediate mode (the reference drawing used by
// tests and the frame benchmark); 0 = vertex arrays over the shared nodes.
extern int immediate_mesh_path;

// One frame into the back buffer without the swap: everything mesh_display draws.
void draw_mesh_frame();

void draw_mesh_bands();
void draw_mesh_lit();

void build_axes_list(unsigned list);
void build_prescribed_list(unsigned list, boundary_set boundaries, const double* coords);
void draw_prescribed(boundary_set boundaries, const double* coords);
void build_force_list(unsigned list, boundary_set boundaries, const double* coords, const double* tails);
void draw_forces(boundary_set boundaries, const double* coords, const double* tails);
