// The qdview.dat file: writer, reader and console echo share one table of its
// rows, so the three can never disagree about what stands where.
#pragma once
#include <cstdio>

// The twelve result quantities in file order: Ux, Uy, stress xx..II, strain xx..II.
constexpr int view_quantity_count = 12;

// Nodes of the extremes as written to or read from the file: [quantity][0 = min, 1 = max].
using extreme_node_table = int[view_quantity_count][2];

// Writes qdview.dat from the live settings and the given extreme nodes
// (nothing at all while view_file_writes is 0).
// Returns false (after one console line saying why) when the file could not
// be created or written; the settings themselves are never touched.
bool write_view_file(const extreme_node_table& nodes);

// What qdviewreader does once the file is open: reads the settings from the
// stream and echoes them. The fuzz target hands it bytes in memory.
void read_view_stream(std::FILE* in);
