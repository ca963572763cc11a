// The VTK front end's entry point, which the programs find in its module.
#include <iterator>

#include "import/front_end.h"
#include "vtk/vtk_reader.h"

TELDRA_FRONT_END(vtk)
{
    static const FrontEndReader readers[] = {
        {"vtu", read_vtu}, {"pvtu", read_pvtu}, {"pvd", read_pvd}, {"legacy", read_legacy_vtk}};
    static const FrontEnd self{front_end_build(), readers, std::size(readers)};
    return &self;
}
