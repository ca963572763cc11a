// A solver's file opened directly: the name typed, given on the command line
// or at a reload converts in memory through the import layer, and the
// viewer's readers read the files it makes from there.
#pragma once
#include <string>

#include "model/load_steps.h"

// The hook of the file-name prompt (import_typed_name): a name is converted
// when its extension and its first bytes both say a format of the import
// layer's table. The files are held in memory under the conversion's output
// name (the name without its extension), which replaces *name; the
// conversion's summary is said in place of the records' echo (not with
// --quiet). A series of several steps converts as with --all-steps, so the
// mode question offers its steps.
typed_import import_solver_file(std::string* name, std::string* problem);

// Puts import_solver_file in front of the viewer's own file resolution.
void open_solver_files_directly();

// The summary of a conversion made in memory: its lines as the converter
// says them, with what it says it wrote replaced by "held in memory".
std::string memory_summary(const std::string& summary);
