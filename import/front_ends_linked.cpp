// The front ends linked into the program itself (the tests): no module to load.
#include <cstring>

#include "import/front_end.h"

TELDRA_FRONT_END(vtk);
TELDRA_FRONT_END(gmsh);
TELDRA_FRONT_END(xdmf);

const FrontEnd* front_end(const char* module, const std::string& path, const char* format, std::string* error)
{
    static const struct {
        const char* name;
        const FrontEnd* (*entry)();
    } linked[] = {{"vtk", teldra_front_end_vtk}, {"gmsh", teldra_front_end_gmsh}, {"xdmf", teldra_front_end_xdmf}};
    for (const auto& f : linked)
        if (std::strcmp(f.name, module) == 0) return f.entry();
    *error = path + ": expected the front end " + module + " to read a " + format + ", found none linked";
    return nullptr;
}
