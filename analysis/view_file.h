// The qdview.dat file: writer, reader and console echo share one table of its
// rows, so the three can never disagree about what stands where.
#pragma once
#include <string>

// The twelve result quantities in file order: Ux, Uy, stress xx..II, strain xx..II.
constexpr int view_quantity_count = 12;

// Nodes of the extremes as written to or read from the file: [quantity][0 = min, 1 = max].
using extreme_node_table = int[view_quantity_count][2];

// Writes qdview.dat from the live settings and the given extreme nodes
// (nothing at all while view_file_writes is 0).
// Returns false (after one console line saying why) when the file could not
// be created or written; the settings themselves are never touched.
bool write_view_file(const extreme_node_table& nodes);

class DataFile;

// Reads the view file `name` into the live settings and echoes them (while
// console_echo is set). False, with every setting as it was, when the file
// cannot be read (*problem: "Could not read NAME: reason", or what it is if
// it is no regular file) or a field does not match its place (*problem:
// "NAME:LINE: expected ..., found ..."); *problem has no line end.
bool read_view_file(const std::string& name, std::string* problem);
// The same from a file's bytes held in memory (the fuzz target's).
bool read_view_data(DataFile& file, std::string* problem);
