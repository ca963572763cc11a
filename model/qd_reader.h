// Readers of the input and post files: the common sections (materials to
// nodal stresses) and the post file's principal stresses, strains and
// principal strains. Both echo what they read and return 1; on a file that
// breaks the format they print one line (file:line: expected ..., found ...),
// leave the store consistent and within bounds, and return 0.
#pragma once
#include "model/data_file.h"
#include "model/model_store.h"

// Reads from the stream's position (just after the counts line) through the
// nodal stress section; the nodal stress list only while read_nodal_stress_flag is set.
int qdreader(boundary_set boundaries, int* connectivity, double* coords, int* element_material,
             double* nodal_forces, double* material_props, DataFile* stream, double* nodal_stress,
             double* nodal_displacements);

// Reads the principal stresses, nodal strains and principal strains that follow.
int qdreader_gr(DataFile* stream, double* nodal_strain, double* nodal_stress);
