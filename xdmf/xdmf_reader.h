// XDMF files (.xdmf, its heavy data in an .h5 beside it or inline), as
// DOLFINx writes them: read with libxml2 and the HDF5 library, every digit
// of the .h5's doubles kept.
#pragma once

#include <string>

#include "import/import_mesh.h"
#include "xdmf/xdmf_probe.h"

// Reads the mesh grid and every function grid of `path`: a temporal
// collection's grids become steps by their Time values (all collections'
// times, in ascending order), Node attributes point arrays and Cell
// attributes cell arrays. Grids of other cells (facet tags) are left out
// and named in a note.
bool read_xdmf(const std::string& path, const ImportOptions& options, ImportMesh* mesh, std::string* error);
