// The first bytes of VTK's files: an XML VTKFile of the type, or the legacy
// header line. Apart from the readers, so that recognising a file costs no
// loading of VTK.
#pragma once

#include <string_view>

bool looks_like_vtu(std::string_view head);
bool looks_like_pvtu(std::string_view head);
bool looks_like_pvd(std::string_view head);
bool looks_like_legacy_vtk(std::string_view head);
