// The formats that convert: each front end's reader registered under its
// extensions, with how to recognise the format by its first bytes, and the
// one read that dispatches a file to its reader.
#pragma once

#include <string>
#include <vector>

#include "import/import_mesh.h"

struct ImportFormat {
    const char* name;        // "VTK XML unstructured grid"
    const char* extensions;  // lower case, each with its dot, blank-separated: ".vtu"
    ImportProbe probe;       // recognises the first bytes
    const char* front_end;   // the front end ("vtk", import/front_end.h) whose reader fills an ImportMesh; null: `convert` is used
    const char* reader;      // that reader's name in it ("vtu")
    ImportConverter convert; // writes the viewer's files itself; null when a reader is used
};

const std::vector<ImportFormat>& import_formats();

// The format of a file: the one its extension names, when its first bytes
// agree; else the one its first bytes show. Null with *error set when none.
const ImportFormat* find_import_format(const std::string& path, std::string* error);

// For a file whose extension names a format of the table: that format, with
// *agree telling whether its first bytes say the same, and *found what they
// are otherwise ("an empty file", "the first bytes of a legacy VTK ...").
// Null for any other name, or a file that cannot be read.
const ImportFormat* named_format(const std::string& path, bool* agree, std::string* found);

// The one read: the file through its format's reader, its front end loaded
// first when it is not yet (for a format that converts by itself, or a front
// end that cannot be loaded, false with *error saying so).
bool read_import(const std::string& path, const ImportOptions& options, ImportMesh* mesh, std::string* error);

// Reads the file and writes the viewer's files, all of them whole or none.
bool convert_file(const ImportJob& job, std::string* summary, std::string* error);

// The same with the format known, into job.files (not committed). With
// series_as_steps a file of several steps converts as with --all-steps and
// one of a single step as without (the options' all_steps is not looked at).
bool convert_as(const ImportFormat& format, const ImportJob& job, bool series_as_steps, std::string* summary,
                std::string* error);

// The default output name: the path without its extension.
std::string default_output(const std::string& path);
