// The VTK front end: unstructured grids in VTK's XML (.vtu), their parallel
// pieces (.pvtu), series of them (.pvd) and VTK's legacy format (.vtk),
// read through VTK's own readers into the import layer's mesh.
#pragma once

#include <string>
#include <string_view>

#include "import/import_mesh.h"

bool read_vtu(const std::string& path, const ImportOptions& options, ImportMesh* mesh, std::string* error);
bool read_pvtu(const std::string& path, const ImportOptions& options, ImportMesh* mesh, std::string* error);
bool read_pvd(const std::string& path, const ImportOptions& options, ImportMesh* mesh, std::string* error);
bool read_legacy_vtk(const std::string& path, const ImportOptions& options, ImportMesh* mesh, std::string* error);

// Their first bytes: an XML VTKFile of the type, or the legacy header line.
bool looks_like_vtu(std::string_view head);
bool looks_like_pvtu(std::string_view head);
bool looks_like_pvd(std::string_view head);
bool looks_like_legacy_vtk(std::string_view head);
