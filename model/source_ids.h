// The solver's own node numbers of a converted model: ccx2qd writes JOB.ids
// beside the input file JOB (viewer index -> CalculiX id, "-" for a node it
// added inside an element), and the click block names them.
#pragma once
#include <string>

// Reads `input_name`.ids into source_node_ids when it lies there and fits
// the loaded model; no file: the list is emptied and nothing is printed.
// A file that does not fit is named in one line and left unused.
void read_source_ids(const std::string& input_name);

// "(CalculiX node 17)", "(added inside an element, no CalculiX node)", or
// "" when there are no ids or n is outside them.
std::string source_node_label(int n);
