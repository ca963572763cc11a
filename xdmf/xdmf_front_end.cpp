// The XDMF front end's entry point, which the programs find in its module.
#include <iterator>

#include "import/front_end.h"
#include "xdmf/xdmf_reader.h"

TELDRA_FRONT_END(xdmf)
{
    static const FrontEndReader readers[] = {{"xdmf", read_xdmf}};
    static const FrontEnd self{front_end_build(), readers, std::size(readers)};
    return &self;
}
