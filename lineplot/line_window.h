// The third window, "TELDRA Line": the plot of the colouring component along
// the line of the mesh window. It opens with the first line, hides when the
// line goes and follows every change the mesh window makes.
#pragma once
#include "lineplot/line_plot.h"

extern int line_window;  // toolkit id of the line window, 0 until the first line and after it is closed
extern int line_window_width, line_window_height;  // its size as of the last reshape

// The plot's lines and curve into the current GL context (clears it black);
// the texts are left to the caller.
void draw_line_plot(const line_plot& p);

// Called by the mesh window after a line is set or removed and after every
// frame: opens, shows or hides the line window and asks it to redraw when
// what it shows has changed. Installed as line_changed by start-up.
void line_window_follow();
