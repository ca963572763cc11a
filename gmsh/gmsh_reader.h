// Gmsh's mesh files (.msh 2.2, 4.0, 4.1, ASCII and binary) with their
// result views, read through Gmsh's own library.
#pragma once

#include <string>

#include "gmsh/gmsh_probe.h"
#include "import/import_mesh.h"

// Reads the mesh and every model-based view of `path` (NodeData, ElementData,
// ElementNodeData, each time step a step of *mesh). Node and element tags,
// however sparse, become indices from 0 in ascending tag order (dense tags
// from 1: point i is node i + 1). Gmsh reads in a child process of its own,
// with a cap on its memory: it prints nothing, and a file that makes it
// crash or ask for more memory than any file needs ends that child only;
// every failure comes back in *error. Calls may run in several threads.
bool read_gmsh(const std::string& path, const ImportOptions& options, ImportMesh* mesh, std::string* error);
