#include "model/command_line.h"

#include <cstdio>

const char* teldra_version() { return TELDRA_VERSION; }

bool is_help_option(std::string_view arg) { return arg == "--help" || arg == "-h"; }

int common_option(std::string_view arg, const char* program, std::string_view help_text)
{
    if (is_help_option(arg)) {
        std::fwrite(help_text.data(), 1, help_text.size(), stdout);
    } else if (arg == "--version") {
        std::printf("%s (TELDRA) %s\n", program, teldra_version());
    } else {
        return -1;
    }
    std::fflush(stdout);
    return 0;
}

bool is_option(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

std::string unknown_option(std::string_view arg) { return "unknown option \"" + std::string(arg) + "\""; }

int usage_error(const char* program, std::string_view problem)
{
    std::fprintf(stderr, "%s: %.*s; %s --help lists the options\n", program, static_cast<int>(problem.size()),
                 problem.data(), program);
    return 2;
}
