// The results file of CalculiX (JOB.frd), ASCII or binary: an index of its
// node block and result blocks, and the reading of one block's values.
//
// The binary form (*NODE OUTPUT, *ELEMENT OUTPUT) keeps the header lines as
// text; a block whose header ends in format 2 or 3 holds as many records as
// the count in columns 25 to 36 says, with no -3 after them: a node is a
// 4-byte id and three 8-byte coordinates (format 3), an element four 4-byte
// numbers (id, type, group, material) and its 4-byte node ids, a result a
// 4-byte id and its stored components as 4-byte floats (format 2; 8-byte
// doubles with format 3). Numbers are little-endian.
//
// Indexing walks the whole file once and checks its structure (every block
// closed, the file ended by 9999); the values of a block are read only when
// they are needed, so a job with many modes never holds more than one set of
// results. Works on bytes in memory; messages are file:line: expected ...,
// found ....
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ccx/ccx_deck.h"

struct FrdBlock {
    std::string name;                     // DISP, STRESS, TOSTRAIN, ...
    std::vector<std::string> components;  // the components stored in each record, in order
    int line = 0;                         // line of the block's -4 record
    std::size_t begin = 0, end = 0;       // byte range of its records
    int first_line = 0;                   // line of its first record
    int id_width = 10;                    // 10 in the long format, 5 in the short one
    int value_bytes = 0;                  // binary records: 4 (float) or 8 (double) per value; 0: text
    std::size_t records = 0;              // binary records: their number (each a 4-byte id and the values)
};

// One result set: a time of a static step or a mode of a frequency step.
struct FrdSet {
    int step = 0;      // the deck's step (third number of 1PSTEP; 1 in every set of a *BUCKLE step)
    int increment = 0; // ccx's increment of the step (second number of 1PSTEP)
    int kind = 0;      // analysis type of 100CL: 0 static, 2 frequency, ...
    int mode = 0;      // 1PMODE, 0 when the set has none
    double value = 0;  // time, or the frequency in cycles per time
    int line = 0;      // line of its first 100CL record
    std::vector<FrdBlock> blocks;
    const FrdBlock* block(std::string_view name) const;
};

struct FrdFile {
    std::string name;
    std::string_view bytes;
    std::vector<int> node_ids;  // ids of the node block, in file order
    int node_line = 0;          // line of the node block's header
    FrdBlock node_block;        // where its records are and how they are written (no name, no components)
    std::vector<FrdSet> sets;
    int lines = 0;              // lines in the file
};

bool index_frd(const std::string& name, std::string_view bytes, FrdFile* frd, std::string* error);

// Reads the named components of every node of a block into
// out[stride * index + k] (k: position in `wanted`), index from `nodes`.
// Every node of the index must get its values. A long text block is read
// on `threads` threads side by side, with the same result and messages.
bool read_frd_block(const FrdFile& frd, const FrdBlock& block, const CcxIdIndex& nodes, std::size_t node_count,
                    const std::vector<std::string>& wanted, int stride, double* out, std::string* error,
                    int threads = 1);

// Checks that the node block places every node where the deck does: x and y
// of each record against xy[2 * index], xy[2 * index + 1] (index from
// `nodes`, which must know every id of the block), within the digits the
// .frd holds (half a unit of the last digit of an E12.5 field, the rounding
// of a binary float; a binary double, which ccx writes as the deck gives it,
// to its last bits). A .frd written for an older version of the deck fails
// at its first node that differs, with a message naming `deck` and telling
// to run ccx again. Read on `threads` threads side by side when the block is
// long, with the same result and message.
bool check_frd_coordinates(const FrdFile& frd, const CcxIdIndex& nodes, const double* xy, const std::string& deck,
                           std::string* error, int threads = 1);
