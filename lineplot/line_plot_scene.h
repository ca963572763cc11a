// The plot along the line as a vector picture (Line.pdf, qdrender --plot
// with a PDF, SVG or EPS name): the lines, curve and texts of the raster plot.
#pragma once
#include "lineplot/line_plot.h"
#include "meshview/vector_scene.h"

// On a page of the plot's size, black, its texts in the raster plot's font and places.
vector_scene line_plot_scene(const line_plot& plot);
