/*
 * Sorts the command line into console answers, the quiet flag and an argument list for the window
 * toolkit, and words the message for a display that cannot be opened. parse_teldra_arguments has
 * to run first, because it builds the list that toolkit_display searches. no_display_line asks
 * toolkit_display in turn, so the message names the same display that was tried.
 */
#include "app/arguments.h"

#include <string_view>

#include "model/command_line.h"

const char* const teldra_help =
    "usage: teldra [options] [NAME [MODE]]\n"
    "Shows a two-dimensional finite-element model on four-node quadrilaterals\n"
    "and its results. NAME, the input file or the post file (NAME.oqd), answers\n"
    "the question for the file name, and MODE the mode question of modal data\n"
    "(0 for the static post file); without them the console asks. NAME may also\n"
    "be a solver's file that qdconvert takes (JOB.inp with JOB.frd, .vtu, .pvd,\n"
    "...): converted in memory, the steps of a series offered as modes.\n"
    "\n"
    "  --quiet      load without the console echo of the files' data\n"
    "  --           what follows is NAME and MODE, even a word that begins with -\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "  -display DISPLAY, -geometry WxH+X+Y, -iconic, -sync, -direct, -indirect,\n"
    "  -gldebug     X options, handed to the window toolkit\n"
    "\n"
    "Keys in the mesh window: 1-5 strain xx yy xy I II, ! @ # $ % the same stress,\n"
    "0 - displacement x y; . , amplify more, less; a b deformed, undeformed mesh;\n"
    "w outlines only; l outlines of small elements; C contour lines; r lit mode;\n"
    "d f x displacement marks, forces, axes; n e m highlight a node, element,\n"
    "material; i o zoom; arrow keys move; c v undo rotation, reset position;\n"
    "p projection; h re-read qdview.dat; g load another model; y Y P save\n"
    "Screen.tga, Screen.png, Screen.pdf; t animation; L values along a line (then\n"
    "two clicks); A amplify so that the largest displacement is a tenth of the\n"
    "model's size; Page Down, Page Up the next, previous mode of modal data; Esc\n"
    "quit; q quit with status 1.\n"
    "Mouse: drag left to turn about z, middle to move, right to turn about y and x;\n"
    "a left click picks a node; the right button in the control panel: the menu.\n"
    "\n"
    "The guide: man teldra, and README.md in share/teldra of the installation.\n";

namespace {

// The X options that the window toolkit takes out of the command line,
// with or without a value after them.
bool is_toolkit_option(std::string_view arg, bool* takes_value)
{
    *takes_value = arg == "-display" || arg == "-geometry";
    return *takes_value || arg == "-iconic" || arg == "-sync" || arg == "-direct" || arg == "-indirect" ||
           arg == "-gldebug";
}

}  // namespace

// Walks the words once, left to right, and stops at the first one that settles the exit status. It
// only adds to answers and only ever sets quiet to true, so *out should arrive freshly
// constructed.
int parse_teldra_arguments(int argc, char** argv, teldra_arguments* out)
{
    const char* const program = "teldra";
    // With argc 0 the range is empty and argv[0] is not copied.
    out->toolkit.assign(argv, argv + (argc > 0 ? 1 : 0));
    bool options_end = false;
    for (int a = 1; a < argc; ++a) {
        const std::string_view arg = argv[a];
        if (!options_end && is_option(arg)) {
            if (arg == "--") {
                options_end = true;
                continue;
            }
            // A status of 0 or more ends the run; a negative one leaves the word to the tests
            // below.
            const int status = common_option(arg, program, teldra_help);
            if (status >= 0) return status;
            if (arg == "--quiet") {
                out->quiet = true;
                continue;
            }
            bool takes_value = false;
            if (!is_toolkit_option(arg, &takes_value)) return usage_error(program, unknown_option(arg));
            out->toolkit.push_back(argv[a]);
            if (takes_value) {
                // The next word is taken as the value whatever it looks like, even one that begins
                // with a dash; only the end of the line is refused.
                if (a + 1 >= argc) return usage_error(program, std::string(arg) + " needs a value");
                // The increment steps over the value, which would otherwise be read as NAME:
                // "-display :1 plate" adds "-display" and ":1" here and leaves "plate" as the only
                // answer.
                out->toolkit.push_back(argv[++a]);
            }
            continue;
        }
        // Tested before adding, so answers never grows past two and the third word is the one
        // quoted.
        if (out->answers.size() == 2)
            return usage_error(program, "one NAME and one MODE at most, found \"" + std::string(arg) + "\" too");
        out->answers.emplace_back(arg);
    }
    // The list ends in a null pointer as argv does, so the count handed to glutInit is its size
    // less one.
    out->toolkit.push_back(nullptr);
    return -1;
}

const char* toolkit_display(const teldra_arguments& args)
{
    // Starts after the program name. Writing the bound as a + 1 keeps the value's index in range
    // and copes with an empty list, where size() - 1 would wrap around. The first -display wins.
    for (std::size_t a = 1; a + 1 < args.toolkit.size(); ++a)
        if (args.toolkit[a] != nullptr && std::string_view(args.toolkit[a]) == "-display") return args.toolkit[a + 1];
    return nullptr;
}

std::string no_display_line(const teldra_arguments& args, const char* display_env)
{
    const char* option = toolkit_display(args);
    std::string which;
    // The option is looked at before the environment, and the null test comes before the
    // dereference; an empty DISPLAY counts as not set.
    if (option != nullptr)
        which = "cannot open the X display \"" + std::string(option) + "\" of -display";
    else if (display_env == nullptr || *display_env == '\0')
        which = "no X display: DISPLAY is not set";
    else
        which = "cannot open the X display DISPLAY=" + std::string(display_env);
    return "teldra: " + which + "; the viewer needs one (qdrender draws pictures without a display)\n";
}
