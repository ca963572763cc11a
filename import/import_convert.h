// A mesh read from a solver's file becomes the viewer's input file and post
// files: checked, cut into four-node quads, its arrays mapped to the nodal
// results, one post file per step converted.
//
// Names: OUTPUT is the input file; one step gives OUTPUT.oqd, --all-steps
// gives OUTPUT.mod-1.oqd to OUTPUT.mod-N.oqd (the steps of the series, the
// counts line's mode count N), which the viewer offers as it offers the
// modes of a modal run: given OUTPUT it asks for the number; each post
// file's title says the step and its time.
#pragma once

#include <string>

#include "import/import_mesh.h"
#include "model/qd_writer.h"

inline constexpr int import_max_steps = 999;  // the viewer's post-file names count modes in up to three digits

// Adds the files to `files` (not yet committed) and puts the lines of the
// summary, each starting with "PROGRAM: ", in *summary. False with one
// message in *error.
bool convert_import(const ImportMesh& mesh, const ImportOptions& options, const std::string& output,
                    const std::string& program, OutputSet* files, std::string* summary, std::string* error);
