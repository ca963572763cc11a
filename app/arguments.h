// teldra's command line: teldra [options] [NAME [MODE]].
#pragma once
#include <string>
#include <vector>

struct teldra_arguments {
    std::vector<std::string> answers;  // NAME and MODE: the first answers of the start-up dialogue
    bool quiet = false;                // --quiet: no echo of the data files' records
    std::vector<char*> toolkit;        // argv[0] and the X options, for the window toolkit's initialisation
};

// The --help text.
extern const char* const teldra_help;

// Splits the command line. Returns -1 when the program is to run with *out,
// or its exit status: 0 after --help or --version (printed on standard
// output), 2 after the one line of a command line that cannot be used.
int parse_teldra_arguments(int argc, char** argv, teldra_arguments* out);

// The X display the window toolkit will open: the value of -display, or
// nullptr for the one DISPLAY names.
const char* toolkit_display(const teldra_arguments& args);

// The one line said when that display cannot be opened: which display
// (display_env: getenv("DISPLAY")), and that qdrender draws pictures without one.
std::string no_display_line(const teldra_arguments& args, const char* display_env);
