// ccx2qd's conversion: a CalculiX deck and its .frd results become the
// viewer's input file and post file (one post file per mode of a frequency
// or buckling step) and JOB.ids, the CalculiX ids of the viewer's nodes and
// elements. All output files are written whole at the end, or none at all.
#pragma once

#include <functional>
#include <string>

#include "ccx/ccx_deck.h"
#include "ccx/ccx_frd.h"
#include "model/qd_writer.h"

struct Ccx2qdOptions {
    std::string job;     // JOB.inp, JOB.frd or JOB
    std::string output;  // output name; empty: the job's path without ".inp"
    int step = 0;        // step of the deck, from 1; 0: the last *STATIC step (else the last *FREQUENCY or *BUCKLE step)
    int increment = 0;   // increment of a static step as ccx numbers them, from 1; 0: the last
    std::function<void(const std::string&)> progress;  // told what the run starts to do next, when set
    OutputSet* files = nullptr;  // where the files go, not committed (a set kept in memory); null: written to disk
};

// Reads JOB.inp and JOB.frd and writes the files. True with the lines of the
// summary in *summary; false with one message in *error and no file written.
bool convert_ccx_job(const Ccx2qdOptions& options, std::string* summary, std::string* error);

// The same on a deck and results already in memory, into `files` (not yet
// committed). `output` is the output name.
bool convert_ccx_results(const CcxDeck& deck, const FrdFile& frd, const std::string& output, int step, int increment,
                         OutputSet* files, std::string* summary, std::string* error);
