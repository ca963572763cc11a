/*
 * Answers the options the programs share and words their command line errors, handing back an exit
 * status, or -1 when the caller must interpret the argument itself.
 */
#include "model/command_line.h"

#include <cstdio>

const char* teldra_version() { return TELDRA_VERSION; }

namespace {

// Under the version, as every program prints it; the whole text is LICENSE.
const char* const licence_text =
    "Copyright (c) 2027 The TELDRA developers\n"
    "MIT licence: free to use, copy, change and pass on, with this notice; no warranty.\n"
    "The whole text is the file LICENSE of the sources (the copyright file of the package).\n";

}  // namespace

bool is_help_option(std::string_view arg) { return arg == "--help" || arg == "-h"; }

int common_option(std::string_view arg, const char* program, std::string_view help_text)
{
    if (is_help_option(arg)) {
        // Written by length, since a string_view need not end in a null byte.
        std::fwrite(help_text.data(), 1, help_text.size(), stdout);
    } else if (arg == "--version") {
        std::printf("%s (TELDRA) %s\n%s", program, teldra_version(), licence_text);
    } else {
        return -1;
    }
    std::fflush(stdout);
    return 0;
}

// The size test comes first, so arg[0] is never read from an empty word; a negative number such as
// "-5" counts as an option too.
bool is_option(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

std::string unknown_option(std::string_view arg) { return "unknown option \"" + std::string(arg) + "\""; }

int usage_error(const char* program, std::string_view problem)
{
    // The precision of %.*s must be an int, hence the cast; it bounds the read of the unterminated
    // view.
    std::fprintf(stderr, "%s: %.*s; %s --help lists the options\n", program, static_cast<int>(problem.size()),
                 problem.data(), program);
    return 2;
}
