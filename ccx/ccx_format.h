// CalculiX jobs as one format of the import layer's table: a deck (.inp)
// or its results (.frd) convert through ccx2qd's own conversion.
#pragma once

#include <string>
#include <string_view>

#include "import/import_mesh.h"

bool looks_like_ccx_deck(std::string_view head);  // a keyword line (*HEADING, *NODE, ...) or a ** comment first
bool looks_like_frd(std::string_view head);       // the .frd's first record, "    1C"

// Converts JOB.inp with JOB.frd (the job given by either file).
bool convert_ccx_file(const ImportJob& job, std::string* summary, std::string* error);
