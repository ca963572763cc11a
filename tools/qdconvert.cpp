// qdconvert: turns a solver's result file (VTK, a CalculiX job, and the
// other formats of the import layer's table) into the viewer's input file
// and post files.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "import/format_table.h"
#include "model/command_line.h"
#include "model/progress.h"

namespace {

// Drives the conversion of one result file from the command line. main fills an ImportJob from the
// arguments, checks those that depend on one another once the loop has ended, and hands the job to
// convert_file, which reports progress through a callback and returns either a summary or an error
// text. Help, version and the format list end the run from inside the loop, before any file is
// converted. A failed conversion goes to stderr with exit status 1, and the summary of a
// successful one goes to stdout.
const char* const usage_text =
    "usage: qdconvert [-o NAME] [--step K | --all-steps] [--displacement NAME]\n"
    "                 [--stress NAME] [--strain NAME] [--increment K] FILE\n"
    "Reads a plane finite-element result file and writes the viewer's input file\n"
    "NAME (default: FILE without its extension) and its post file NAME.oqd; with\n"
    "--all-steps one post file per step, NAME.mod-1.oqd to NAME.mod-N.oqd, which\n"
    "teldra offers as it offers modes (give it NAME and the step's number).\n"
    "\n"
    "  -o NAME              write NAME and NAME.oqd (NAME.mod-K.oqd) instead\n"
    "  --step K             the K-th step of a series, from 1 (default: the last);\n"
    "                       for a CalculiX job the K-th *STEP\n"
    "  --all-steps          every step of the series, a post file each\n"
    "  --displacement NAME  the array that is the displacement (2 or 3 components)\n"
    "  --stress NAME        the array that is the stress tensor\n"
    "  --strain NAME        the array that is the strain tensor\n"
    "                       (NAME none: no such field, written as zeros)\n"
    "  --increment K        a CalculiX job: the K-th increment of a static step\n"
    "  --formats            list the formats read\n"
    "  -h, --help           show this text\n"
    "  --version            show the version\n"
    "\n"
    "Formats: VTK XML unstructured grids (.vtu), their parallel pieces (.pvtu,\n"
    "merged, points on piece borders kept once by position), series (.pvd, each\n"
    "DataSet a step with its timestep), legacy VTK unstructured grids (.vtk), and\n"
    "CalculiX jobs (JOB.inp or JOB.frd, converted as ccx2qd converts them). A file\n"
    "is known by its extension and its first bytes.\n"
    "Cells: VTK types 5, 8, 9, 22, 23, 28 and the Lagrange cells 69 and 70 of\n"
    "degree 1 and 2. A triangle becomes a quad with its last node repeated; a\n"
    "6-node triangle is cut into 3 quads and an 8-node quad into 4 through the\n"
    "midside nodes and a node added inside (valued by the cell's shape\n"
    "functions); a 9-node quad into 4 through its own centre node. Every point of\n"
    "the file is a node, numbered as in the file; added nodes come after them.\n"
    "Lines and points are left out and counted; 3-D cells, or points at more than\n"
    "one z, are refused.\n"
    "Fields: without an option, the array named u, displacement, disp (stress,\n"
    "sigma, S; strain, epsilon, E; in any case). Tensors of 3 (xx, yy, xy), 4\n"
    "(2 x 2 full; else xx, yy, zz, xy), 6 (VTK's xx, yy, zz, xy, yz, xz) or 9\n"
    "(3 x 3 full) components. Cell arrays are averaged to the nodes over the\n"
    "cells at each node. Strain xy is written as the engineering shear strain.\n"
    "Supports and loads are not in these files: the input file lists none.\n";

// Puts the program name in front of the problem; main returns the result directly, so it becomes
// the exit status.
int usage(const std::string& problem) { return usage_error("qdconvert", problem); }

// A step or increment number of 1 or more, or -1.
int positive(const char* text)
{
    // from_chars must consume the text up to its end, so "3x" gives -1 although 3 was parsed; "0",
    // "-2", an empty text and a number too large for int give -1 as well.
    int value = 0;
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && p == end && p != text && value >= 1 ? value : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    ImportJob job;
    job.program = "qdconvert";
    for (int a = 1; a < argc; ++a) {
        const std::string_view arg = argv[a];
        // "-h" is translated to "--help" before the shared handler sees it. A status of 0 or more
        // means the option was dealt with and the program ends with that status; a negative one
        // lets parsing go on.
        if (const int status = common_option(arg == "-h" ? "--help" : arg, "qdconvert", usage_text); status >= 0)
            return status;
        if (arg == "--formats") {
            for (const ImportFormat& f : import_formats()) std::printf("%-8s %s\n", f.extensions, f.name);
            return 0;
        }
        if (arg == "--all-steps") {
            job.options.all_steps = true;
            continue;
        }
        // Options that take a name differ only in the string they fill, so the chain picks the
        // target and one block below does the reading. A null pointer means that arg is none of
        // them.
        std::string* name = arg == "-o"               ? &job.output
                            : arg == "--displacement" ? &job.options.displacement
                            : arg == "--stress"       ? &job.options.stress
                            : arg == "--strain"       ? &job.options.strain
                                                      : nullptr;
        if (name) {
            // The bound is tested first because argv[a + 1] may only be read as text when a
            // further argument exists. The next argument is taken as it stands, even when it
            // begins with a dash.
            if (a + 1 >= argc || argv[a + 1][0] == '\0') return usage(std::string(arg) + " needs a NAME");
            *name = argv[++a];
            continue;
        }
        if (arg == "--step" || arg == "--increment") {
            const bool step = arg == "--step";
            if (a + 1 >= argc) return usage(std::string(arg) + " needs a number");
            const int value = positive(argv[++a]);
            // positive() returns no value below 1 except -1, so a negative result is enough to
            // detect bad input. By now a has moved on to the number, which is why the message
            // quotes argv[a] while arg still holds the option.
            if (value < 0)
                return usage(std::string(arg) + " expects " + (step ? "a step" : "an increment") +
                             " number of 1 or more, found '" + argv[a] + "'");
            (step ? job.options.step : job.options.increment) = value;
            continue;
        }
        // Reached only after the known options have been tried, so what looks like an option here
        // is unknown; anything else is the FILE.
        if (is_option(arg)) return usage(unknown_option(arg));
        if (!job.path.empty()) return usage("only one FILE may be given");
        job.path = arg;
    }
    if (job.path.empty()) return usage("no FILE given");
    // Tested after the loop so that the order of the two options does not matter. A given --step
    // shows as a value above 0, since positive() admits nothing smaller.
    if (job.options.all_steps && job.options.step > 0) return usage("--step and --all-steps exclude each other");
    if (job.output.empty()) job.output = default_output(job.path);
    std::string summary, error;
    bool converted = false;
    {
        // The inner block ends the life of progress before the summary or error is printed. The
        // callback stored in job refers to this local object, so job.progress must not be called
        // once the block is left.
        Progress progress("qdconvert");
        job.progress = [&](const std::string& what) { progress.step(what); };
        converted = convert_file(job, &summary, &error);
    }
    if (!converted) {
        std::fprintf(stderr, "qdconvert: %s\n", error.c_str());
        return 1;
    }
    std::fputs(summary.c_str(), stdout);
    return 0;
}
