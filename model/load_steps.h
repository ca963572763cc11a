// Loading a model's files into the store: the part of start-up and reload
// that needs nothing but the model subsystem.
#pragma once
#include <cstdint>
#include <string>

class DataFile;

// The title and counts line of the typed file, from its start: true with
// the five counts, or false with the one line that says why they cannot
// size a store (not five numbers, a negative count, elements without nodes
// or materials, more records than the file could hold).
bool read_typed_counts_line(DataFile& typed, int counts[5], std::string* problem);

// Start-up from the file-name prompt to the force-arrow block: dialogue,
// counts, file resolution, allocation and layout, both readers and the
// undeformed shape without an input file. With reload set the allocations are
// resized (the ReGet family and its problem lines) instead of created. Ends
// the program with status 1 after "Can't find file" for an unopenable name or
// after the problem line of an unusable counts line; returns 1 otherwise.
int load_model_files(bool reload);

// Files from this size on (their echo is larger still) are too much to
// scroll through a terminal unasked.
constexpr std::uint64_t large_echo_bytes = 4000000;

// The one line said before the echo of files of file_bytes when standard
// output is a terminal, or nothing for files smaller than large_echo_bytes.
std::string large_echo_hint(std::uint64_t file_bytes);

// Sets the counts of the store from a checked counts line (mode count as its
// absolute value, dof_count from the nodes).
void set_counts(const int counts[5]);
