// Panel geometry and fixed texts. The panel shrinks with its window in the
// tighter direction and never grows past its design size; every position is
// truncated toward zero so clicks and drawing agree pixel for pixel.
#include <cstring>

#include "panel/panel_state.h"

int row_lit[panel_rows];

double panel_scale_x = 1.0;
double panel_scale_y = 1.0;
double panel_scale = 1.0;
double panel_text_scale = 0.1;
int panel_height = panel_base_height;

int row_top[panel_row_entries];
int row_baseline[panel_row_entries];
int first_column_end = 50;
int second_column_end = 110;
int scale_text_x = 170;
int swatch_x = 290;
int scale_bottom = 0;
int swatch_y = 18;
int scale_title_y = 275;

// The words stand under the click columns because the font is fixed-pitch:
// characters 0-3 lie in column A and 5-9 in column B at every scale.
char panel_text[panel_text_rows][2][panel_text_size] = {
    {"     VIEW OPTIONS", ""},
    {"", ""},
    {" On ", "   Off   Solid"},
    {" On          ", "Node ID"},
    {" On          ", "Element ID"},
    {" On          ", "Material ID"},
    {" On ", "   Off   Applied Disp "},
    {" On ", "   Off   Applied Force"},
    {" On ", "   Off   Axes"},
    {"", ""},
    {"             Rotate", ""},
    {" -x ", "   +x    Angle x:"},
    {" -y ", "   +y    Angle y:"},
    {" -z ", "   +z    Angle z:"},
    {" Reset", ""},
    {"             Move", ""},
    {" -x ", "   +x    Posit x:"},
    {" -y ", "   +y    Posit y:"},
    {" -z ", "   +z    Posit z:"},
    {" Reset", ""},
    {"", ""},
    {"     ANALYSIS OPTIONS", ""},
    {"", ""},
    {" Before", "      Deformation"},
    {" After", ""},
    {" Both", ""},
    {" +  ", "   -     Amplify"},
    {"", ""},
    {" stress/", "strain "},
    {" XX", "    XX      "},
    {" YY", "    YY      "},
    {" XY", "    XY      "},
    {" principal", "     "},
    {" stress/", "strain "},
    {" I  ", "   I       "},
    {" II ", "   II      "},
    {"", "               "},
    {"", " displacement  "},
    {" X  ", "           "},
    {" Y  ", "           "},
};

char angle_cells[3][panel_cell_size] = {"    0.00", "    0.00", "    0.00"};
char position_cells[3][panel_cell_size] = {"    0.00", "    0.00", "    0.00"};
char amplify_cell[panel_cell_size] = "    1.00";
char scale_title[scale_title_size] = "";
char scale_labels[scale_label_count][scale_label_size] = {};

int stress_column_lit = 0;
int strain_column_lit = 0;
int both_chosen = 0;

namespace {
// Truncation toward zero, as the int conversion does; named so the intent shows.
int trunc_int(double v) { return static_cast<int>(v); }

const char lit_selection_text[] = "Next   Last  ";
const char plain_selection_text[] = " On          ";
}  // namespace

int ControlDimInit()
{
    for (int i = 0; i < panel_row_entries; ++i) row_top[i] = 15 * i - 5;
    return 1;
}

void panel_layout_reshape(int width, int height)
{
    panel_height = height;
    panel_scale_x = static_cast<double>(width) / panel_base_width;
    panel_scale_y = static_cast<double>(height) / panel_base_height;
    panel_scale = panel_scale_x < panel_scale_y ? panel_scale_x : panel_scale_y;
    if (panel_scale > 1.0) panel_scale = 1.0;
    panel_text_scale = panel_scale * 0.1;
    // Band i belongs to text row i - 1 and starts 10 pixels (scaled) above its
    // baseline. The baselines hang 20 unscaled pixels below the top edge, so the
    // bands do too; at scale 1 this is 15 i - 5.
    for (int i = 0; i < panel_row_entries; ++i)
        row_top[i] = trunc_int(((i - 1) * panel_scale) * 15) + 20 - trunc_int(10 * panel_scale);
    first_column_end = trunc_int(panel_scale * 50);
    second_column_end = trunc_int(panel_scale * 110);
}

void panel_layout_redraw()
{
    const double s = panel_scale;
    const int h = panel_height;
    for (int i = 0; i < panel_row_entries; ++i) row_baseline[i] = h - trunc_int((i * s) * 15) - 20;
    scale_text_x = trunc_int(s * 170);
    scale_bottom = trunc_int(h - 700 * s);
    swatch_x = trunc_int(290 * s);
    swatch_y = scale_bottom - trunc_int(2 - 20 * s);
    // The title stands on row 27's baseline unless that reaches into the first
    // label: the rows hang from the top by an unscaled 20 pixels and the labels
    // are lifted by an unscaled 10, so from half the design size down the
    // title would cover the largest boundary. It then stands one pixel above
    // the label's capitals (the font's 119.05 units, scaled).
    const int first_label = row_baseline[29] + 10;
    const int clear_of_label = first_label + trunc_int(119.05 * panel_text_scale) + 1;
    scale_title_y = row_baseline[27] > clear_of_label ? row_baseline[27] : clear_of_label;
    for (int r = 3; r <= 5; ++r) {
        const char* text = row_lit[r] ? lit_selection_text : plain_selection_text;
        std::memcpy(panel_text[r][0], text, sizeof lit_selection_text);
    }
}
