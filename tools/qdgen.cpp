// qdgen: writes the input and post files of a cantilever plate model.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "model/command_line.h"
#include "tools/qdgen.h"

namespace {

// Turns command-line arguments into a PlateSpec and has the plate written either as viewer files
// or, with --ccx or --ccx8, as a CalculiX job. Each option overwrites a default already held by
// the spec, so a repeated option keeps its last value. The parsers here judge only whether a text
// is a number; whether the values make a usable plate is left to check_plate_spec after the loop.
// Bad arguments end through usage(), while a failure to write prints the message and returns 1.
const char* const usage_text =
    "usage: qdgen [--nx N] [--ny N] [--length L] [--height H] [--x0 X] [--y0 Y]\n"
    "             [--materials M] [--modes K] [--load P] [--youngs E] [--poisson NU]\n"
    "             [--theory T] [--title TEXT] [--input-stresses] [--linear-xx] [--no-input]\n"
    "             [--no-post] [--ccx] [--ccx8] NAME\n"
    "Writes the input file NAME and the post file NAME.oqd of an nx x ny element\n"
    "cantilever plate (clamped at the left edge, end load P at the right edge);\n"
    "with --linear-xx its results are a stretch: strain and stress xx growing\n"
    "linearly from the left edge, every other component zero;\n"
    "with --modes K also the mode post files NAME.mod-1.oqd .. NAME.mod-K.oqd.\n"
    "With --ccx it writes the plate as a finished CalculiX job instead: the deck\n"
    "NAME.inp and its results NAME.frd (static step), for trying ccx2qd; --ccx8\n"
    "the same with 8-node elements (CPS8), each over 2 x 2 elements of a finer plate.\n"
    "Defaults: --nx 10 --ny 5 --length 10 --height 5 --x0 0 --y0 0 --materials 1\n"
    "          --modes 0 --load 1000 --youngs 200000 --poisson 0.3 --theory 1\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

// Adds the program name; main returns the result as its exit status.
int usage(const std::string& problem) { return usage_error("qdgen", problem); }

// True only when the number fills the whole text. With "12x" out has already been set to 12 when
// false is returned, so a caller must stop on false and not go on with the target. A leading plus
// sign or blank is refused, as from_chars skips neither.
bool parse_int(const char* text, int& out)
{
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end && ptr != text;
}

// Follows parse_int, with exponents such as "1e3" allowed. from_chars also reads "inf" and "nan";
// these pass here and are turned down later by check_plate_spec.
bool parse_double(const char* text, double& out)
{
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end && ptr != text;
}

}  // namespace

int main(int argc, char** argv)
{
    PlateSpec spec;
    std::string name;
    bool ccx = false;
    int ccx_nodes = 4;  // nodes per element of the --ccx job
    for (int a = 1; a < argc; ++a) {
        const std::string_view arg = argv[a];
        if (const int status = common_option(arg, "qdgen", usage_text); status >= 0)
            return status;
        if (arg == "--no-input") {
            spec.write_input = false;
            continue;
        }
        if (arg == "--no-post") {
            spec.write_post = false;
            continue;
        }
        if (arg == "--linear-xx") {
            spec.linear_xx = true;
            continue;
        }
        if (arg == "--ccx" || arg == "--ccx8") {
            ccx = true;
            // Both spellings set the node count, so when both are given the later one decides.
            ccx_nodes = arg == "--ccx8" ? 8 : 4;
            continue;
        }
        if (arg == "--input-stresses") {
            spec.input_stresses = true;
            continue;
        }
        struct IntOption {
            const char* name;
            int* target;
        };
        struct RealOption {
            const char* name;
            double* target;
        };
        // The tables pair each option with the address of its field in spec, so a new numeric
        // option needs just a row here and a line in the usage text.
        const IntOption ints[] = {{"--nx", &spec.nx},           {"--ny", &spec.ny},         {"--materials", &spec.materials},
                                  {"--modes", &spec.modes},     {"--theory", &spec.theory}};
        const RealOption reals[] = {{"--length", &spec.length}, {"--height", &spec.height}, {"--x0", &spec.x0},
                                    {"--y0", &spec.y0},         {"--load", &spec.load},     {"--youngs", &spec.youngs},
                                    {"--poisson", &spec.poisson}};
        bool matched = false;
        // No break is needed after a match: arg still views the option's own text although a has
        // moved to the value, and the names in the tables are distinct, so no second row can
        // match.
        for (const auto& o : ints) {
            if (arg != o.name) continue;
            if (a + 1 >= argc) return usage(std::string(o.name) + " needs a value");
            if (!parse_int(argv[++a], *o.target))
                return usage(std::string(o.name) + " expects a whole number, found '" + argv[a] + "'");
            matched = true;
        }
        for (const auto& o : reals) {
            if (arg != o.name) continue;
            if (a + 1 >= argc) return usage(std::string(o.name) + " needs a value");
            if (!parse_double(argv[++a], *o.target))
                return usage(std::string(o.name) + " expects a number, found '" + argv[a] + "'");
            matched = true;
        }
        if (arg == "--title") {
            if (a + 1 >= argc) return usage("--title needs a value");
            // An empty TEXT is accepted and has the effect of no title, because the writers use
            // the default description when title is empty.
            spec.title = argv[++a];
            matched = true;
        }
        if (matched) continue;
        if (is_option(arg)) return usage(unknown_option(arg));
        // An empty argument leaves name empty, so it does not count as a NAME and the test after
        // the loop still reports that none was given.
        if (!name.empty()) return usage("only one NAME may be given");
        name = arg;
    }
    if (name.empty()) return usage("no NAME given");
    // Checked here so that an impossible plate is reported as a usage error; the writers repeat
    // the check for callers that skip it.
    const std::string problem = check_plate_spec(spec);
    if (!problem.empty()) return usage(problem);
    std::string error;
    if (!(ccx ? write_plate_ccx_job(spec, name, &error, ccx_nodes) : write_plate_model(spec, name, &error))) {
        std::fprintf(stderr, "qdgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
