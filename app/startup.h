// The program on top of the four subsystems: start-up, the loading sequence
// shared with reload, and shutdown. The app keeps no process-wide state of
// its own; it drives the state of the folders below it.
#pragma once

// The loading half of start-up: the model's files (model/load_steps.h), the
// meshes drawn first (the deformed one, or the one that exists), qdparameter
// and qdset. With reload set, the allocations are resized instead of created.
// Ends the program with status 1 when the typed name cannot be opened or its
// counts line is unusable; returns 1 otherwise.
int load_model(bool reload);

// The whole program: loads the model, opens both windows, registers their
// callbacks and runs the event loop; releases the store and returns 1 should
// the loop ever return. The arguments go to the window toolkit only.
int teldra_main(int argc, char** argv);
