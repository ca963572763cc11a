// VTK XML unstructured grids of a loaded model: one NAME.vtu, or a
// NAME.pvtu over N piece files NAME_0.vtu ... (contiguous element ranges,
// each piece with the nodes its elements use, complete on its own).
// Binary appended data, written array by array without formatting values.
#pragma once

#include <string>

#include "model/qd_writer.h"

// The model as the viewer's store holds it (pointers into the store).
struct VtuModel {
    int element_count = 0, node_count = 0;
    const double* coords = nullptr;         // undeformed x, y per node
    const double* displacement = nullptr;   // x, y per node
    const double* stress = nullptr;         // 5 per node
    const double* strain = nullptr;         // 5 per node
    const int* connectivity = nullptr;      // 4 per element
    const int* element_material = nullptr;  // 1 per element
    const double* forces = nullptr;         // x, y per node
    const unsigned char* prescribed = nullptr;  // per node: bit 0 x, bit 1 y prescribed
};

// Adds the files to `files`: base + ".vtu" when pieces is 1, else
// base + ".pvtu" and base + "_K.vtu" for K = 0 .. pieces - 1.
void write_vtu_files(const VtuModel& model, const std::string& base, int pieces, OutputSet* files);
