// The .frd reader and the conversion on arbitrary results for the example
// deck examples/ccx/plate.inp: index, pick the step, read the blocks and
// write the viewer's files into a scratch folder (never committed).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "ccx/ccx_convert.h"

namespace {

CcxDeck deck;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string error;
    if (!read_ccx_deck_file(TELDRA_SOURCE_DIR "/examples/ccx/plate.inp", &deck, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
    fuzzing::enter_scratch_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FrdFile frd;
    std::string error, summary;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!index_frd("job.frd", bytes, &frd, &error)) {
        if (error.rfind("job.frd:", 0) != 0) fuzzing::broken("message without file:line", 0, 0);
        return 0;
    }
    for (const FrdSet& s : frd.sets)
        for (const FrdBlock& b : s.blocks)
            if (b.begin > b.end || b.end > size) fuzzing::broken("block outside the file", b.line, static_cast<long long>(b.end));
    OutputSet files;
    convert_ccx_results(deck, frd, "job", 0, 0, &files, &summary, &error);
    return 0;  // the files are dropped with the set
}
