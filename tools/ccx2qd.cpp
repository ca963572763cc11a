// ccx2qd: turns a finished CalculiX job (JOB.inp and JOB.frd) into the
// viewer's input file JOB and post file JOB.oqd (JOB.mod-N.oqd per mode).
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "ccx/ccx_convert.h"
#include "model/command_line.h"
#include "model/progress.h"

namespace {

// Parses the command line into a Ccx2qdOptions, passes it to convert_ccx_job and reports the
// outcome. Arguments are read once from left to right, and a wrong one ends the run through usage
// before any conversion starts. A failed conversion prints its error on stderr and gives status 1;
// a successful one prints the summary on stdout and gives 0. While the conversion runs, a callback
// in the options forwards its steps to a Progress.
const char* const usage_text =
    "usage: ccx2qd [-o NAME] [--step K] [--increment K] JOB.inp | JOB.frd | JOB\n"
    "Reads the CalculiX deck JOB.inp and its results JOB.frd (ASCII or binary; run\n"
    "ccx -i JOB first) and writes the viewer's input file JOB, post file JOB.oqd and\n"
    "JOB.ids (the CalculiX id of each viewer node and element); a *FREQUENCY or\n"
    "*BUCKLE step gives one post file per mode, JOB.mod-1.oqd, JOB.mod-2.oqd, ...\n"
    "Then run teldra and give it the name JOB. A .frd whose nodes are not where the\n"
    "deck places them (within its printed digits) is refused: run ccx again.\n"
    "\n"
    "  -o NAME        write NAME, NAME.oqd (or NAME.mod-N.oqd), NAME.ids instead\n"
    "  --step K       convert the K-th *STEP of the deck, a *STATIC, *FREQUENCY or\n"
    "                 *BUCKLE step (default: the last *STATIC step, or the last\n"
    "                 *FREQUENCY or *BUCKLE step when none is static; the\n"
    "                 summary names the modal steps that have results too)\n"
    "  --increment K  increment K of a static step, as ccx numbers them in JOB.sta\n"
    "                 (default: the last; with FREQUENCY=N on the output cards the\n"
    "                 .frd holds every N-th and the last)\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n"
    "\n"
    "Elements: CPS3/4/4R/6/8/8R (plane stress, plane theory code 1), CPE3/4/4R/6/8/8R\n"
    "(plane strain, 2), CAX3/4/4R/6/8/8R (axisymmetric, 3), mixed within one theory.\n"
    "A triangle becomes a quad with its last node repeated; an 8-node quad is cut\n"
    "into 4 quads and a 6-node triangle into 3, through the midside nodes and one\n"
    "node added inside, valued by the element's shape functions.\n"
    "Read: *NODE, *ELEMENT, *NSET and *ELSET (lists, set names, GENERATE), *INCLUDE\n"
    "(also inside data blocks), *MATERIAL with *ELASTIC (isotropic; orthotropic gives\n"
    "E1 and nu12) and *DENSITY, *SOLID SECTION, *BOUNDARY, *CLOAD (AMPLITUDE= scales\n"
    "it to the step's end), *AMPLITUDE, *STEP. The step must write U (*NODE FILE or\n"
    "*NODE OUTPUT); S and E (*EL FILE or *ELEMENT OUTPUT) are zeros when not written.\n"
    "\n"
    "Numbering: CalculiX ids are arbitrary; the viewer's node and element numbers\n"
    "are positions in ascending id order, counted from 0 (node 0 is the node with\n"
    "the smallest id among the nodes the elements use); nodes added inside cut\n"
    "elements come after them, and a cut element's quads one after the other.\n"
    "The summary prints both ranges; JOB.ids maps every index back. Strain xy\n"
    "is written as the engineering shear strain (twice the EXY that CalculiX\n"
    "prints).\n";

// Puts the tool's name on every usage problem; main returns the result as its exit status.
int usage(const std::string& problem) { return usage_error("ccx2qd", problem); }

}  // namespace

int main(int argc, char** argv)
{
    Ccx2qdOptions options;
    // Options with a value advance the index themselves, so the value is never examined as an
    // argument: in "-o -h" the output is named "-h" and no help is shown.
    for (int a = 1; a < argc; ++a) {
        const std::string_view arg = argv[a];
        // A negative status means the argument is not one of the common options. 0 is a real exit
        // status, hence the test for >= 0.
        if (const int status = common_option(arg, "ccx2qd", usage_text); status >= 0)
            return status;
        if (arg == "-o") {
            // The count is tested first, so argv[a + 1] is looked at only when it exists. An empty
            // name is refused like a missing one.
            if (a + 1 >= argc || argv[a + 1][0] == '\0') return usage("-o needs a NAME");
            options.output = argv[++a];
            continue;
        }
        if (arg == "--step" || arg == "--increment") {
            const bool step = arg == "--step";
            if (a + 1 >= argc) return usage(std::string(arg) + " needs a number");
            const char* text = argv[++a];
            const char* end = text + std::strlen(text);
            // A reference to the chosen field, so from_chars stores straight into the options and
            // a repeated option overwrites the earlier number.
            int& value = step ? options.step : options.increment;
            auto [p, ec] = std::from_chars(text, end, value);
            // The whole text must be one number: "2x" stops at the x and fails on p != end, "+2"
            // is refused by from_chars, and an overflow sets ec. 0 and -1 parse but fail on value
            // < 1.
            if (ec != std::errc() || p != end || p == text || value < 1)
                return usage(std::string(arg) + " expects " + (step ? "a step" : "an increment") +
                             " number of 1 or more, found '" + text + "'");
            continue;
        }
        // Comes after the known options, so whatever still looks like an option is unknown; the
        // rest is taken as the job.
        if (is_option(arg)) return usage(unknown_option(arg));
        if (!options.job.empty()) return usage("only one JOB may be given");
        options.job = arg;
    }
    // An empty string as the job also ends here, since it leaves options.job empty.
    if (options.job.empty()) return usage("no JOB given");
    std::string summary, error;
    // Declared outside the block because the result is needed after the progress display is gone.
    bool converted = false;
    {
        // The block ends the Progress before a message or the summary is printed. The callback
        // holds a reference to it, while options lives on, so options.progress must not be called
        // after the closing brace.
        Progress progress("ccx2qd");
        options.progress = [&](const std::string& what) { progress.step(what); };
        converted = convert_ccx_job(options, &summary, &error);
    }
    if (!converted) {
        std::fprintf(stderr, "ccx2qd: %s\n", error.c_str());
        return 1;
    }
    // fputs and not printf, so a percent sign in the summary, from a file name for instance, is
    // printed as it stands.
    std::fputs(summary.c_str(), stdout);
    return 0;
}
