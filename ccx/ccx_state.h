// The process-wide settings of the CalculiX import.
#pragma once
#include <cstddef>

// Runs of node or element lines from this many on are parsed in parts on
// every core (tests lower it to run the parts on small decks).
extern std::size_t ccx_side_by_side_lines;
