// The control panel: layout, fixed texts, changing texts and highlight flags.
#pragma once

constexpr int panel_rows = 45;  // rows of the panel; row tables hold panel_rows + 2 entries

extern int row_lit[panel_rows];  // highlight flag per row

int ControlDimInit();
void panel_init();
void panel_display();
void panel_reshape(int width, int height);
void panel_mouse(int button, int state, int x, int y);
