// The VTK front end: unstructured grids in VTK's XML (.vtu), their parallel
// pieces (.pvtu), series of them (.pvd) and VTK's legacy format (.vtk),
// read through VTK's own readers into the import layer's mesh.
#pragma once

#include <string>

#include "import/import_mesh.h"
#include "vtk/vtk_probe.h"

bool read_vtu(const std::string& path, const ImportOptions& options, ImportMesh* mesh, std::string* error);
bool read_pvtu(const std::string& path, const ImportOptions& options, ImportMesh* mesh, std::string* error);
bool read_pvd(const std::string& path, const ImportOptions& options, ImportMesh* mesh, std::string* error);
bool read_legacy_vtk(const std::string& path, const ImportOptions& options, ImportMesh* mesh, std::string* error);
