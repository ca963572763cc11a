/*
 * Gives the build text that the loader compares with a module's.
 */
#include "import/front_end.h"

const char* front_end_build() { return TELDRA_FRONT_END_BUILD; }
