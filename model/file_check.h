// Working out the input and post file names from the typed name, asking for
// the mode of modal data, and opening both files.
#pragma once
#include <string>

#include "model/data_file.h"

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

// Reads one whitespace-delimited word of any length from stdin (stdout is
// flushed first), or takes the next of console_answers while any is left.
// False at the end of input with nothing read.
bool read_console_word(std::string* word);
