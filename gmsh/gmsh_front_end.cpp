// The Gmsh front end's entry point, which the programs find in its module.
#include <iterator>

#include "gmsh/gmsh_reader.h"
#include "import/front_end.h"

TELDRA_FRONT_END(gmsh)
{
    static const FrontEndReader readers[] = {{"msh", read_gmsh}};
    static const FrontEnd self{front_end_build(), readers, std::size(readers)};
    return &self;
}
