// Stepping through the steps of the loaded model (model/steps.h) in the mesh
// window: Page Down shows the next, Page Up the previous, at once and without
// a question. The view stays (position, rotation, orthographic box, the
// meshes and the component shown, the amplification, a picked node, a line);
// the extremes, qdview.dat and the bands are those a load of that step
// alone gives.
#pragma once
#include <string>

// Shows step shown_step + delta. False, with one line on the console, when
// the model has no steps, the step lies beyond the first or the last, or its
// files cannot be read; the step shown stays.
bool step_by(int delta);

// Called, when set, after a step key showed another step and after "A": the
// control panel shows the step and the factor at once (start-up points it there).
extern void (*panel_follows)();

// The mesh window's title: "TELDRA", and the step shown after " - ".
std::string mesh_window_title();

// The amplification key "A": the largest displacement a tenth of the
// model's size (analysis/auto_amplify.h), said on the console. Without a post
// file, or when nothing moves, it says so and changes nothing.
void amplify_auto();
