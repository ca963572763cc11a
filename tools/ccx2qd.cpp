// ccx2qd: turns a finished CalculiX job (JOB.inp and JOB.frd) into the
// viewer's input file JOB and post file JOB.oqd (JOB.mod-N.oqd per mode).
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "ccx/ccx_convert.h"
#include "model/command_line.h"

namespace {

const char* const usage_text =
    "usage: ccx2qd [-o NAME] [--step K] JOB.inp\n"
    "Reads the CalculiX deck JOB.inp and its ASCII results JOB.frd (run ccx -i JOB\n"
    "first) and writes the viewer's input file JOB and post file JOB.oqd; a\n"
    "*FREQUENCY step gives one post file per mode, JOB.mod-1.oqd, JOB.mod-2.oqd, ...\n"
    "Then run teldra and give it the name JOB.\n"
    "\n"
    "  -o NAME    write NAME, NAME.oqd (or NAME.mod-N.oqd) instead\n"
    "  --step K   convert the K-th *STEP of the deck (default: the last *STATIC step,\n"
    "             or the last step when none is static)\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Supported: *NODE (z = 0), *ELEMENT TYPE=CPS4 (plane stress, plane theory code 1)\n"
    "or CPE4 (plane strain, code 2), *NSET and *ELSET (lists, set names, GENERATE),\n"
    "*INCLUDE, *MATERIAL with *ELASTIC (isotropic) and *DENSITY, *SOLID SECTION,\n"
    "*BOUNDARY and *CLOAD (degrees of freedom 1 and 2), *STEP with *STATIC or\n"
    "*FREQUENCY. The step must write U (*NODE FILE) and S, E (*EL FILE).\n"
    "\n"
    "Numbering: CalculiX ids are arbitrary; the viewer's node and element numbers\n"
    "are positions in ascending id order, counted from 0 (node 0 is the node with\n"
    "the smallest id among the nodes the elements use). The summary prints both\n"
    "ranges. Strain xy is written as the engineering shear strain (twice the EXY\n"
    "that CalculiX prints).\n";

int usage(const std::string& problem) { return usage_error("ccx2qd", problem); }

}  // namespace

int main(int argc, char** argv)
{
    Ccx2qdOptions options;
    for (int a = 1; a < argc; ++a) {
        const std::string_view arg = argv[a];
        if (const int status = common_option(arg == "-h" ? "--help" : arg, "ccx2qd", usage_text); status >= 0)
            return status;
        if (arg == "-o") {
            if (a + 1 >= argc || argv[a + 1][0] == '\0') return usage("-o needs a NAME");
            options.output = argv[++a];
            continue;
        }
        if (arg == "--step") {
            if (a + 1 >= argc) return usage("--step needs a number");
            const char* text = argv[++a];
            const char* end = text + std::strlen(text);
            auto [p, ec] = std::from_chars(text, end, options.step);
            if (ec != std::errc() || p != end || p == text || options.step < 1)
                return usage(std::string("--step expects a step number of 1 or more, found '") + text + "'");
            continue;
        }
        if (is_option(arg)) return usage(unknown_option(arg));
        if (!options.job.empty()) return usage("only one JOB may be given");
        options.job = arg;
    }
    if (options.job.empty()) return usage("no JOB given");
    std::string summary, error;
    if (!convert_ccx_job(options, &summary, &error)) {
        std::fprintf(stderr, "ccx2qd: %s\n", error.c_str());
        return 1;
    }
    std::fputs(summary.c_str(), stdout);
    return 0;
}
