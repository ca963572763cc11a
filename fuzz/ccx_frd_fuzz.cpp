// The .frd reader and the conversion on arbitrary results for the example
// deck examples/ccx/plate.inp: index, pick the step, read the blocks and
// write the viewer's files into a scratch folder (never committed).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/ccx_frd_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzing::read_plate_deck(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::convert_frd(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
