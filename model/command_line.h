// What every program of the project does with its command line besides its
// own options: --help and --version on standard output with status 0, and
// one line on standard error with status 2 for a command line it cannot use.
#pragma once
#include <string>
#include <string_view>

// The project's version, the one its Debian package carries.
const char* teldra_version();

// --help (or -h) prints help_text, --version "PROGRAM (TELDRA) VERSION" and
// the copyright and licence lines; both return 0, the exit status. Any other
// argument returns -1: the program's own.
int common_option(std::string_view arg, const char* program, std::string_view help_text);

// -h or --help.
bool is_help_option(std::string_view arg);

// An option rather than a name: "-" alone (standard input to some tools)
// and the empty word are not.
bool is_option(std::string_view arg);

// "PROGRAM: PROBLEM; PROGRAM --help lists the options" on standard error;
// returns 2, the exit status of a command line that cannot be used.
int usage_error(const char* program, std::string_view problem);

// The problem text of an option the program does not know.
std::string unknown_option(std::string_view arg);
