// A solver's file opened as a model of the viewer: converted through the
// format table into the viewer's files, held in memory (model/file_check.h)
// for the viewer's own readers.
#pragma once
#include <string>

#include "model/load_steps.h"

// A name is converted when its extension and its first bytes both say a
// format of the table. The files are held under the conversion's output
// name (the name without its extension), which replaces *name, and
// *summary holds the conversion's lines, each starting with "PROGRAM: ",
// with what it says it wrote replaced by "converted in memory". A series of
// several steps converts as with --all-steps (its steps are the modes).
// A name whose extension says a format its bytes do not: own_files, with
// the line to say should the viewer's resolution find nothing either.
typed_import import_in_memory(std::string* name, const std::string& program, std::string* summary,
                              std::string* problem);
