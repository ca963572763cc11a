/*
 * Recognises VTK files from their first bytes by plain text search, without parsing the XML.
 */
#include "vtk/vtk_probe.h"

#include <string>

namespace {

bool has_vtkfile_type(std::string_view head, std::string_view type)
{
    const std::size_t tag = head.find("<VTKFile");
    if (tag == std::string_view::npos) return false;
    // If the tag's end lies beyond head, the search runs to the end of head.
    const std::size_t end = head.find('>', tag);
    const std::string_view element = head.substr(tag, end == std::string_view::npos ? std::string_view::npos : end - tag);
    // The opening quote is part of the search, so "UnstructuredGrid" does not match inside
    // "PUnstructuredGrid".
    return element.find("type=\"" + std::string(type) + "\"") != std::string_view::npos ||
           element.find("type='" + std::string(type) + "'") != std::string_view::npos;
}

}  // namespace

bool looks_like_vtu(std::string_view head) { return has_vtkfile_type(head, "UnstructuredGrid"); }
bool looks_like_pvtu(std::string_view head) { return has_vtkfile_type(head, "PUnstructuredGrid"); }
bool looks_like_pvd(std::string_view head) { return has_vtkfile_type(head, "Collection"); }
bool looks_like_legacy_vtk(std::string_view head) { return head.substr(0, 22) == "# vtk DataFile Version"; }
