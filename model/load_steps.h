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

// The answer to the file-name prompt: the typed file, open, with the counts
// of its checked counts line (not yet set in the store).
struct typed_model {
    std::string name;          // the word typed
    DataFile* file = nullptr;  // owned until load_typed_files takes it
    int counts[5] = {};        // elements, nodes, materials, modes, plane theory
    bool imported = false;     // a solver's file, converted into the files held in memory under `name`
};

// Why ask_typed_model found nothing to load.
enum class typed_refusal {
    none,        // the file opened and its counts line can size a store
    no_name,     // the end of input came before a name
    cannot_open, // no readable data file of that name
    bad_counts,  // the counts line cannot size a store (*problem says why)
    not_imported, // a solver's file that cannot be converted, or a name that looks like one (*problem says why)
};

// What the program makes of a typed name before the viewer's own file
// resolution (set by the programs that open solvers' files; null: nothing).
enum class typed_import {
    own_files, // not a solver's file: resolved as ever; a non-empty *problem is said should that find nothing
    imported,  // converted: the viewer's files are held in memory (file_check.h) and *name is theirs
    refused,   // a solver's file that does not convert: *problem says why
};
extern typed_import (*import_typed_name)(std::string* name, std::string* problem);

// The two prompt lines and the typed name, then the file opened and its
// counts line checked. Touches neither the store nor the counts, so a
// refusal leaves the model loaded as it was; *problem holds the problem
// line of bad_counts and not_imported (with its line end).
typed_refusal ask_typed_model(typed_model* typed, std::string* problem);

// The rest of the load, for a typed file ask_typed_model accepted: counts,
// file resolution, allocation and layout, both readers and the undeformed
// shape without an input file. With reload set the allocations are resized
// (the ReGet family and its problem lines) instead of created. A post file
// whose counts are not those of the typed file, or that a reader gives up
// on, is used as if it were missing (its problem line said). With no file
// left to show, says so in one line; start-up then ends with status 1,
// a reload shows the store emptied (every number 0). Returns 1.
int load_typed_files(bool reload, typed_model& typed);

// Step `step` (from 1) of the series shown, when it came from a solver's
// file of several steps (held in memory): *typed as ask_typed_model would
// give it for that model, the step queued as the answer to its mode
// question, for load_typed_files(true, *typed) to load that step as a load
// of it alone would (with console_echo 0 for no prompt). False, with
// nothing changed, when the model shown is no such series or has no such
// step. The steps of an imported series plug in here.
bool open_held_step(int step, typed_model* typed);

// Start-up from the file-name prompt to the force-arrow block:
// ask_typed_model and load_typed_files. Ends the program with status 1
// after "Can't find file" for an unopenable name or after the problem line
// of an unusable counts line; returns 1 otherwise.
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
