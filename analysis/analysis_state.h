// Result analysis: extremes of every component, axis geometry, view
// parameters and colour bands, shared by the mesh view and the panel.
#pragma once
#include "model/model_store.h"

// Extremes over all nodes.
extern double coord_x_max, coord_x_min;  // x extent of coords_after
extern double coord_y_max, coord_y_min;  // y extent of coords_after
extern double ux_max, ux_min;            // nodal Ux extremes (re-read from qdview.dat)
extern double uy_max, uy_min;            // nodal Uy extremes (re-read from qdview.dat)
extern double stress_max[5], stress_min[5];  // xx, yy, xy, I, II (re-read from qdview.dat)
extern double strain_max[5], strain_min[5];  // xx, yy, xy, I, II (re-read from qdview.dat)
extern double max_abs_displacement;          // largest |Ux| or |Uy| extreme

// Axis geometry of the axes display list.
extern double axis_x_min, axis_x_max;  // ends of the x axis, one each side of 0
extern double axis_y_min, axis_y_max;  // ends of the y axis, one each side of 0
extern double axis_z_min, axis_z_max;  // -/+ reference_length
extern double tick_x_start, tick_y_start;  // first tick, a whole number
extern double tick_x_range, tick_y_range;  // axis lengths truncated to whole numbers
extern double tick_spacing;                // 0.1, 1, 10, 100, 1000 or 10000
extern double reference_length;            // drawing length scale: 5 % of the larger tick range

// Intermediate frame: coordinate extents widened by 10 % each side.
extern double frame_left, frame_right, frame_bottom, frame_top;
extern double frame_size;  // larger of the frame's width and height

// View parameters.
extern double ortho_right, ortho_left, ortho_top, ortho_bottom, ortho_near;  // orthographic box in effect
extern double ortho_right0, ortho_left0, ortho_top0, ortho_bottom0;          // its reset values
extern double pos_x, pos_y, pos_z;     // model translation in effect
extern double pos_x0, pos_y0, pos_z0;  // its reset values
extern int mesh_width, mesh_height;    // mesh window size in pixels
extern double step_x, step_y, step_z;  // move steps along x, y, z
extern double amplify_size;            // amplification step above 1

// The view-parameter file.
extern const char* view_file_name;  // file qdviewreader reads and qdparameter writes: qdview.dat, or qdrender's --view file
extern int view_file_writes;        // 0 = qdparameter leaves the file alone (qdrender keeps no qdview.dat)

// The far plane of both projections; never stored in qdview.dat's variables.
constexpr double ortho_far = 1000.0;

// Colour bands: eight per component, nine boundaries.
constexpr int band_count = 8;
extern double ux_bound[9], uy_bound[9];                  // boundaries of Ux, Uy
extern double stress_bound[9][5], strain_bound[9][5];    // row k: boundary k of the five components
extern double ux_band_width, uy_band_width;              // band widths of Ux, Uy
extern double stress_band_width[5], strain_band_width[5];  // band widths of the components
extern const float band_colors[9][3];                    // bands 0..7 blue to red, 8 magenta (plain)

int qdparameter(const double* coords_after, const double* nodal_strain, const double* nodal_stress,
                const double* nodal_displacements);

// Frames the start view (frame, orthographic box, move steps and position,
// with their reset values) around a shape spanning these node extremes, as
// qdparameter frames the loaded deformed shape: for a picture of other
// shapes (amplified, or both meshes). Changes nothing else.
void frame_shape(double x_min, double x_max, double y_min, double y_max);
// Reads view_file_name back into the settings and echoes them; when it
// cannot (missing, or a field that does not match: one console line with
// file:line and what was expected) every setting stays and it returns false.
bool qdviewreader();
// Components whose bands qdset fills: bit p strain component p (0..4), bit
// 5 + p stress component p, bit 10 Ux, bit 11 Uy. A caller that draws one
// component leaves the other tables alone (untouched, they cost no memory).
using band_selection = unsigned;
constexpr band_selection all_bands = 0xfffu;
int qdset(boundary_set boundaries, const int* connectivity, const double* coords_after,
          const double* nodal_forces, double* force_arrow_vectors, const double* nodal_strain,
          band_index* element_strain_bands, const double* nodal_stress, band_index* element_stress_bands,
          const double* nodal_displacements, int* nodal_displacement_bands, band_selection bands = all_bands);
