/*
 * Defines the state the analysis steps share, zero or a plain default until qdparameter fills in
 * extremes and view settings. qdviewreader may then overwrite many of them from the view file.
 * qdset cuts its bands from whichever extremes are in effect, so it has to run after them.
 */
#include "analysis/analysis_state.h"

double coord_x_max = 0.0, coord_x_min = 0.0;
double coord_y_max = 0.0, coord_y_min = 0.0;
double ux_max = 0.0, ux_min = 0.0;
double uy_max = 0.0, uy_min = 0.0;
double stress_max[5] = {}, stress_min[5] = {};
double strain_max[5] = {}, strain_min[5] = {};
double max_abs_displacement = 0.0;

double axis_x_min = 0.0, axis_x_max = 0.0;
double axis_y_min = 0.0, axis_y_max = 0.0;
double axis_z_min = 0.0, axis_z_max = 0.0;
double tick_x_start = 0.0, tick_y_start = 0.0;
double tick_x_range = 0.0, tick_y_range = 0.0;
// Follows the longer tick range: 242 gives 100, with a reference_length of 12.1.
double tick_spacing = 0.1;
double reference_length = 0.0;

double frame_left = 0.0, frame_right = 0.0, frame_bottom = 0.0, frame_top = 0.0;
double frame_size = 0.0;

double ortho_right = 0.0, ortho_left = 0.0, ortho_top = 0.0, ortho_bottom = 0.0, ortho_near = 0.0;
// qdviewreader scans only the box in effect, so these keep what qdparameter computed.
double ortho_right0 = 0.0, ortho_left0 = 0.0, ortho_top0 = 0.0, ortho_bottom0 = 0.0;
double pos_x = 0.0, pos_y = 0.0, pos_z = 0.0;
double pos_x0 = 0.0, pos_y0 = 0.0, pos_z0 = 0.0;
int mesh_width = 320, mesh_height = 320;
double step_x = 0.0, step_y = 0.0, step_z = 0.0;
double amplify_size = 0.1;

// Extremes 0 and 8 give width 1 and boundaries 0 to 8; a value of exactly 1 stays in band 0.
double ux_bound[9] = {}, uy_bound[9] = {};
double stress_bound[9][5] = {}, strain_bound[9][5] = {};
double ux_band_width = 0.0, uy_band_width = 0.0;
double stress_band_width[5] = {}, strain_band_width[5] = {};

const float band_colors[9][3] = {
    {0.0f, 0.0f, 1.0f},   // blue, lowest band
    {0.4f, 0.8f, 1.0f},   // light blue
    {0.0f, 1.0f, 0.85f},  // blue-green
    {0.0f, 1.0f, 0.0f},   // green
    {1.0f, 1.0f, 0.0f},   // yellow
    {1.0f, 0.7f, 0.0f},   // orange
    {1.0f, 0.54f, 0.0f},  // dark orange
    {1.0f, 0.0f, 0.0f},   // red, highest band
    {1.0f, 0.0f, 1.0f},   // magenta, a mesh drawn without bands
};
