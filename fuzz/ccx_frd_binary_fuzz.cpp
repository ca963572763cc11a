// The binary .frd (what ccx writes for *NODE OUTPUT) on arbitrary records:
// the input is everything after the header line of a binary node block of
// the 21 nodes of examples/ccx/plate.inp, so every run starts inside binary
// records; then as the .frd target.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/ccx_frd_support.h"

namespace {

const std::string header = "    1C\n    2C                            21                                     3\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzing::read_plate_deck(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::convert_frd(header + std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
