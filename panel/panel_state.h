// The control panel: layout, fixed texts, changing texts and highlight flags.
#pragma once

constexpr int panel_rows = 45;  // rows of the panel; row tables hold panel_rows + 2 entries
constexpr int panel_row_entries = panel_rows + 2;  // entries of row_top and row_baseline
constexpr int panel_text_rows = 40;                // rows that carry fixed texts
constexpr int panel_text_size = 90;                // bytes of one fixed string, terminator included
constexpr int panel_cell_size = 13;                // bytes of a value cell: 12 characters and a terminator
constexpr int scale_title_size = 10;               // bytes of the colour-scale title
constexpr int scale_label_count = 18;              // labels beside rows 29 to 46
constexpr int scale_label_size = 14;               // bytes of one label: 13 characters and a terminator

// Design constants, in pixels at scale 1.
constexpr int panel_base_width = 350;   // width at which panel_scale_x is 1
constexpr int panel_base_height = 700;  // height at which panel_scale_y is 1

extern int row_lit[panel_rows];  // highlight flag per row

// Scale, recomputed by the reshape.
extern double panel_scale_x;     // window width / 350
extern double panel_scale_y;     // window height / 700
extern double panel_scale;       // the smaller of the two, at most 1
extern double panel_text_scale;  // stroke-font scale: 0.1 * panel_scale
extern int panel_height;         // window height at the last reshape

// Geometry in pixels, truncated toward zero.
extern int row_top[panel_row_entries];       // mouse y (downward) where click band i begins
extern int row_baseline[panel_row_entries];  // drawing y (upward) of text row i's baseline
extern int first_column_end;                 // click column A is x < this
extern int second_column_end;                // click column B is first_column_end <= x < this
extern int scale_text_x;                     // left end of the colour-scale title and labels
extern int swatch_x;                         // left end of the colour swatches
extern int scale_bottom;                     // drawing y of the panel's design bottom edge
extern int swatch_y;                         // drawing y of the lowest swatch
extern int scale_title_y;                    // drawing y of the colour-scale title's baseline

// Texts. Row r draws panel_text[r][0], then panel_text[r][1], on one line.
extern char panel_text[panel_text_rows][2][panel_text_size];  // the fixed texts (rows 3-5 first strings follow row_lit)
extern char angle_cells[3][panel_cell_size];     // angle_x, angle_y, angle_z as shown
extern char position_cells[3][panel_cell_size];  // pos_x, pos_y, pos_z as shown
extern char amplify_cell[panel_cell_size];       // amplify_factor as shown
extern char scale_title[scale_title_size];       // title above the colour scale, in row 27
extern char scale_labels[scale_label_count][scale_label_size];  // label k stands beside row 29 + k

// Panel flags, 0 or 1.
extern int stress_column_lit;  // the stress column of rows 29-35 is highlighted
extern int strain_column_lit;  // the strain column of rows 29-35 is highlighted
extern int both_chosen;        // the Both deformation choice is in force

int ControlDimInit();
// Draws a terminated string in the stroke font from the current origin; sets no colour or transform.
void draw_stroke_text(const char* text);
void panel_init();
void panel_display();
void panel_reshape(int width, int height);
void panel_mouse(int button, int state, int x, int y);

// GL-free halves of the callbacks.

// Scales, row_top and column ends for a window of width x height pixels.
void panel_layout_reshape(int width, int height);
// Baselines, colour-scale positions and the first strings of rows 3-5, from the last reshape.
void panel_layout_redraw();

// Click columns and rows, as the hit-test sees them.
enum panel_column : int { column_none = 0, column_a = 1, column_b = 2 };
panel_column panel_hit_column(int x);
// Text row t with row_top[t+1] <= y < row_top[t+2], or -1 above row 0 and below row 44.
int panel_hit_row(int y);

// One mouse event: the item's effect (left button only), then panel_refresh.
// is_left: the left button; is_press: a press (else a release). Returns true
// when the mesh window's projection must be loaded again (a reset of the
// orthographic box).
bool panel_click(bool is_left, bool is_press, int x, int y);
// Rewrites the cells, the colour scale and the highlights from the view
// state (panel_readouts), then derives before_plain_flag from color_choice.
void panel_refresh();
// The read-outs alone: start-up computes them once before the panel's first
// frame, which otherwise would show the initial texts until the first click.
void panel_readouts();

// The colour-scale title of a result code ("stress XX"); null for the other codes.
const char* component_title(int code);
// The nine band boundaries of a result code as the scale shows them, row 0
// the smallest; false for the other codes.
bool component_boundaries(int code, double (&bounds)[9]);
