// What the two .frd targets share: the example deck they convert results
// for, and one run of the reader and the conversion on a file's bytes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ccx/ccx_convert.h"
#include "fuzz/fuzz_support.h"

namespace fuzzing {

inline CcxDeck plate_deck;

// Reads examples/ccx/plate.inp (its 21 nodes) and moves into a scratch folder.
inline int read_plate_deck()
{
    std::string error;
    if (!read_ccx_deck_file(TELDRA_SOURCE_DIR "/examples/ccx/plate.inp", &plate_deck, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
    enter_scratch_folder();
    return 0;
}

// Index, pick the step, read the blocks and write the viewer's files (never committed).
inline void convert_frd(std::string_view bytes)
{
    FrdFile frd;
    std::string error, summary;
    if (!index_frd("job.frd", bytes, &frd, &error)) {
        if (error.rfind("job.frd:", 0) != 0) broken("message without file:line", 0, 0);
        return;
    }
    for (const FrdSet& s : frd.sets)
        for (const FrdBlock& b : s.blocks)
            if (b.begin > b.end || b.end > bytes.size()) broken("block outside the file", b.line, static_cast<long long>(b.end));
    OutputSet files;
    convert_ccx_results(plate_deck, frd, "job", 0, 0, &files, &summary, &error);
}

}  // namespace fuzzing
