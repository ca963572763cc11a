// The line of the mesh window: "L" starts choosing its two ends (or removes
// the line), clicks set them through the frame's own matrices, and the
// samples along it are kept for the plot and the CSV. Logic only: the GL
// callbacks call these.
#pragma once
#include <string>
#include <vector>

#include "meshview/line_probe.h"

constexpr int max_line_points = 1000000;  // samples along a line at most

// The key "L": removes a line that is set; cancels a choice in progress;
// otherwise starts the choice of the first end. Prints what to do next.
void line_key();
// True while a click sets an end of the line instead of picking a node.
bool line_choosing();
// Esc during the choice: cancels it (true); false when no choice is in progress.
bool line_cancel();
// A click at window point (wx, wy) (pixels, y from the bottom) while
// choosing: the point of the model's plane under it becomes the next end,
// through frame_matrices. After the second end the line is sampled and
// Line.csv written, or, when the line misses the mesh, dropped.
void line_click(double wx, double wy);
// True while a line is set for the model loaded now.
bool line_active();

// Coordinates that the line samples: the deformed mesh while only the
// deformed mesh is shown, the undeformed one otherwise.
const double* line_coords();
bool line_samples_deformed();

// The mesh sampled, as the console line and the plot's title say it:
// "deformed mesh, amplification 10" (the factor the CSV's values follow) or
// "undeformed mesh".
std::string line_mesh_text();
// " Line.csv: N points along the line, " and the mesh sampled: the console
// line of a Line.csv written.
std::string line_csv_written_text();

// Samples of the line over line_coords(): taken again only when the line, its
// number of points, the model, the shape or the coordinates change.
const std::vector<line_sample>& current_line_samples();
// Number of times the samples were taken (each a walk along the line).
unsigned line_sampling_count();

// The CSV of the current samples, written whole or not at all to `path`.
bool write_line_csv(const std::string& path, std::string* error);

// Called when a line has been set (opens or refreshes the line window) and
// when one is removed; set by the program that has such a window.
extern void (*line_changed)();
