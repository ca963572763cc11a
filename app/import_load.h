// A solver's file opened directly: the name typed, given on the command line
// or at a reload converts in memory (import/memory_import.h), and the
// viewer's readers read the files it makes from there.
#pragma once
#include <string>

#include "model/load_steps.h"

// The hook of the file-name prompt (import_typed_name): import_in_memory,
// its summary said in place of the records' echo (not with --quiet).
typed_import import_solver_file(std::string* name, std::string* problem);

// Puts import_solver_file in front of the viewer's own file resolution.
void open_solver_files_directly();

// Shows step `step` of the series shown, when it came from a solver's file
// of several steps: loaded from the files held in memory as a load of that
// step alone would load it (extremes, bands, qdview.dat), without a prompt.
// Returns 0, with nothing changed, when there is no such step. The mesh
// window's lists and the view are the caller's.
int load_imported_step(int step);
