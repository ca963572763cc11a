// The view state: what the mesh view draws and how. Plain globals with fixed
// initial values, read and written by the mesh window, the panel and reload.
#pragma once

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

extern int mesh_window;     // toolkit id of the mesh window
extern int control_window;  // toolkit id of the control panel window

extern unsigned int axes_list;             // display list of the axes
extern unsigned int prescribed_disp_list;  // display list of the undeformed prescribed-displacement marks
extern unsigned int force_list;            // display list of the undeformed force arrows

// Mouse drag in progress (one at a time, from a press to the release of its button).
extern int mouse_button;        // button whose drag is in progress (0 left, 1 middle, 2 right), -1 = none
extern int mouse_x0, mouse_y0;  // pointer position at the press, window pixels, y downwards
extern float start_pos_x, start_pos_y, start_pos_z;        // pos_* at the press (single precision)
extern float start_angle_x, start_angle_y, start_angle_z;  // angle_* at the press (single precision)

// 1 = draw elements one by one in immediate mode (the reference drawing used by
// tests and the frame benchmark); 0 = vertex arrays over the shared nodes.
extern int immediate_mesh_path;

extern const float white_color[3];
extern const float grey_color[3];
extern const float black_color[3];
extern const float yellow_color[3];
extern const float red_color[3];
extern const float blue_color[3];

// Every variable above back to its initial value, as at start-up.
void reset_view_state();

void update_before_plain();
void amplify_up();
void amplify_down();
void update_deformed_shape();
