// Working out the input and post file names from the typed name, asking for
// the mode of modal data, and opening both files.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "model/data_file.h"
#include "model/qd_sections.h"

// Sets *input_name, opens *input_file and *post_file (nullptr where a file is
// missing, with its flag cleared and the missing file reported). Returns 1.
int filecheck(std::string* input_name, const std::string& typed_name, DataFile** input_file,
              DataFile** post_file, const char* extension);

// "There is no post file NAME", the viewer's line for a post file it cannot find.
void say_no_post_file(const std::string& post_name);

// What is wrong with choosing mode `mode` of the model `name` of `modes`
// modes (0 for data that are not modal): "NAME is not the input file of
// modal data, ...", "NAME has modes 1 to N", or empty when it has that mode.
std::string mode_problem(const std::string& name, int mode, int modes);

// DataFile::open, and a name that is no regular file (a named pipe, a folder,
// a device) said on the console in one line; the caller's message for a file
// that cannot be found follows.
// A file read in full once is not read again: the typed file, read for its
// counts, is kept here and handed out by the next open_data_file of the same
// name (from its start). filecheck drops whatever was not taken.
DataFile* open_data_file(const std::string& name);
void keep_data_file(DataFile* file);

// The files of a model made in memory (a solver's file converted for the
// viewer): held files own their descriptors. While they are in force,
// open_data_file and open_side_file hand out these and nothing from disk
// (a name not among them is a missing file); they stay with the model shown,
// so that its other steps can be read later.
using memory_files = std::vector<HeldFile>;
void hold_memory_files(memory_files files);  // replaces the held files and puts them in force
void release_memory_files();                 // drops them: files come from disk again
bool memory_files_in_force();
void set_memory_files_in_force(bool in_force);  // a typed name is looked for on disk while they stay held
// After the load of held files under `name`: a series (post files
// NAME.mod-K.oqd among them) keeps them all for its other steps; any other
// model drops them.
void keep_memory_files_for_steps(const std::string& name);
// The name of the held series shown ("" when the model shown is none).
const std::string& held_series_name();
// Where a held file can be opened by path ("/proc/self/fd/N"); "" when none is held under `name`.
std::string held_file_path(const std::string& name);

// A file read only where it lies (JOB.ids): from the held files while they
// are in force, else from disk; nothing said when there is none.
DataFile* open_side_file(const std::string& name);

// Reads one whitespace-delimited word of any length from stdin (stdout is
// flushed first), or takes the next of console_answers while any is left.
// False at the end of input with nothing read.
bool read_console_word(std::string* word);
