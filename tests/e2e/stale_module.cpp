// A VTK front end's module as another build would make it: its entry point
// says a build that is not the program's, and it has no readers.
#include "import/front_end.h"

TELDRA_FRONT_END(vtk)
{
    static const FrontEnd self{"0.0.1 of another build", nullptr, 0};
    return &self;
}
