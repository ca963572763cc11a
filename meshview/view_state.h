// The view state: what the mesh view draws and how. Plain globals with fixed
// initial values, read and written by the mesh window, the panel and reload.
#pragma once
#include <cstddef>
#include "meshview/line_probe.h"
#include "meshview/view_matrices.h"

// Colour codes stored in color_choice.
enum : int {
    code_strain_xx = 1, code_strain_yy = 2, code_strain_xy = 4, code_strain_1 = 7, code_strain_2 = 8,
    code_stress_xx = 10, code_stress_yy = 11, code_stress_xy = 13, code_stress_1 = 16, code_stress_2 = 17,
    code_disp_x = 19, code_disp_y = 20,
    code_material = 30, code_node = 31, code_element = 32,
};

extern int color_choice;       // colour code, initial 1 (strain xx)
extern int before_plain_flag;  // 1 = undeformed mesh drawn in the plain colour (band 8)

extern int after_flag;   // draw the deformed mesh
extern int before_flag;  // draw the undeformed mesh
extern int solid_flag;   // fill elements, 0 = outlines only
extern int lit_flag;     // 1 = lit surfaces without result colours
extern int contour_flag; // 1 = lines at the inner band boundaries of the colouring component

extern int applied_disp_flag;   // show prescribed-displacement markers
extern int applied_force_flag;  // show applied-force markers
extern int axes_flag;           // show the axes

extern int node_choice;   // highlighted node, -1 = none
extern int ele_choice;    // highlighted element, -1 = none
extern int matl_choice;   // highlighted material, -1 = none
extern int node_id_flag;  // the node highlight was chosen last
extern int ele_id_flag;   // the element highlight was chosen last
extern int matl_id_flag;  // the material highlight was chosen last

extern double amplify_factor;  // factor on nodal_displacements in coords_after, never below 0
extern double amplify_step;    // step of the latest amplify_up or amplify_down

extern unsigned shape_generation;  // bumped by every rebuild of the deformed shape, for caches of it

extern double angle_x, angle_y, angle_z;  // model rotation about x, y, z in degrees

extern int perspective_flag;  // 1 = perspective, 0 = orthographic box

// Element outlines while filled: all, only where the element is wide enough on screen, none.
enum : int { outline_all = 0, outline_auto = 1, outline_none = 2 };
extern int outline_mode;  // outline_all at start; "l" cycles; outline-only drawing ignores it

extern int picked_node;              // node picked by a click, marked yellow; -1 = none
extern unsigned picked_generation;   // model_generation of the pick: a reload drops the mark
extern view_matrices frame_matrices; // transform, projection and viewport of the last drawn frame

// Values along a line: "L", then two clicks on the mesh.
enum : int { line_none = 0, line_first_end = 1, line_second_end = 2, line_set = 3 };
extern int line_stage;             // line_none, waiting for the first or the second end, or line_set
extern line_segment line_ends;     // the ends in model coordinates (the first from line_second_end on)
extern unsigned line_generation;   // model_generation of the line: a reload drops it
extern int line_points;            // samples along a line, 200

extern int animation_flag;    // 1 while "t" animates the deformation
extern double animation_start;  // toolkit clock (seconds) when the animation started
extern unsigned animation_token;  // bumped at each start and stop: older timer ticks are ignored

extern int mesh_window;     // toolkit id of the mesh window
extern int control_window;  // toolkit id of the control panel window
extern int run_ending;      // 1 once the program exits: windows destroyed then were not closed by the user

extern unsigned int axes_list;             // display list of the axes
extern unsigned int prescribed_disp_list;  // display list of the undeformed prescribed-displacement marks
extern unsigned int force_list;            // display list of the undeformed force arrows

// Loading another model for the key "g", returning 0 on failure; set by the
// program's start-up, which lives above this folder. Null: "g" loads nothing.
extern int (*reload_model)();

// Mouse drag in progress (one at a time, from a press to the release of its button).
extern int mouse_button;        // button whose drag is in progress (0 left, 1 middle, 2 right), -1 = none
extern int mouse_x0, mouse_y0;  // pointer position at the press, window pixels, y downwards
extern float start_pos_x, start_pos_y, start_pos_z;        // pos_* at the press (single precision)
extern float start_angle_x, start_angle_y, start_angle_z;  // angle_* at the press (single precision)
extern int click_flag;  // 1 while a left press may still end as a click (pointer within 2 px of the press)

// 1 = draw elements one by one in immediate mode (the reference drawing used by
// tests and the frame benchmark); 0 = vertex arrays over the shared nodes.
extern int immediate_mesh_path;

// 1 = a mesh with more fill triangles than the viewport has pixels finds the
// ones it draws from the pixel centres (meshview/sample_cull.h); 0 = always by
// a pass over every triangle. The same picture either way; tests compare them.
extern int centre_cull;

// 1 = where elements are no wider than their own outline, the fill paints them
// in the outline's colour and only the lines on the border of such regions are
// drawn (meshview/outline_cover.h); 0 = the line of every edge. The same
// picture but at a few pixels along those borders; tests compare them.
extern int cover_outlines;

// Primitives the array drawing hands to GL between flushes (0: one batch per
// frame). A software renderer bins on this thread and rasterizes on its own:
// batches let the two overlap. Measured on llvmpipe with two threads.
extern long flush_batch_primitives;

// Edge-list length (two per edge) from which a new shape's outline is joined on
// a thread of its own while the frame goes on with colours and fill.
extern std::size_t join_thread_edges;

extern const float white_color[3];
extern const float grey_color[3];
extern const float black_color[3];
extern const float yellow_color[3];
extern const float red_color[3];
extern const float blue_color[3];

// Every variable above back to its initial value, as at start-up.
void reset_view_state();

// The view reset of "v": the model back at its start position, and in
// orthographic mode the box back at its start and the translation 0 (the box
// is in model units). Returns true when the projection must be loaded again.
bool reset_view_to_start();

void update_before_plain();
void amplify_up();
void amplify_down();
void update_deformed_shape();
// update_deformed_shape with another factor than amplify_factor (the animation).
void update_deformed_shape_with(double factor);
