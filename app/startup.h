// The program on top of the four subsystems: start-up, the loading sequence
// shared with reload, and shutdown. The app keeps no process-wide state of
// its own; it drives the state of the folders below it.
#pragma once
#include "analysis/analysis_state.h"

// The loading half of start-up: the model's files (model/load_steps.h), the
// meshes drawn first (the deformed one, or the one that exists), qdparameter
// and qdset, which fills the band tables of the components in `bands`.
// With reload set, the allocations are resized instead of created.
// Ends the program with status 1 when the typed name cannot be opened or its
// counts line is unusable; returns 1 otherwise.
int load_model(bool reload, band_selection bands = all_bands);

struct typed_model;

// The same for a reload whose typed file has been accepted already
// (ask_typed_model): the allocations are resized. Returns 1.
int load_typed_model(typed_model& typed, band_selection bands = all_bands);

struct teldra_arguments;

// Start-up's load with the command line's NAME and MODE as the first answers
// of the dialogue (the console asks for the rest, as ever) and its --quiet;
// a MODE that no question took is said in one line. A later reload asks on
// the console.
void load_model_with_answers(const teldra_arguments& args);

// The whole program: loads the model, opens both windows, registers their
// callbacks and runs the event loop; releases the store and returns 1 should
// the loop ever return. Returns 0 after --help or --version, 2 for a command
// line it cannot use and 1 when the X display cannot be opened, without
// reading or writing anything.
int teldra_main(int argc, char** argv);
