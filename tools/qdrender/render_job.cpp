/*
 * Turns qdrender's arguments into a filled render_job and builds the help text from the same
 * table. parse_command_line looks up each argument that starts with '-' in option_rows, takes the
 * next argument as its value where the row asks for one, and calls the row's apply, which parses
 * the text and writes the job. The setters above the table share a few strict number parsers and
 * describe a bad value in *error, which ends the parse at the first fault. Rules that involve
 * several options are checked after the loop, so they do not depend on the order of the arguments.
 * File formats are settled later, by choose_formats.
 */
#include "tools/qdrender/render_job.h"

#include <charconv>
#include <cmath>

#include "meshview/view_state.h"
#include "model/command_line.h"

// set_result stores a row's position in job.results, so moving a row changes what an index means:
// stress-I is 8, disp-y is 11. Its loop bound of 12 has to match the size here.
const result_name result_names[12] = {
    {"strain-xx", '1'}, {"strain-yy", '2'}, {"strain-xy", '3'}, {"strain-I", '4'}, {"strain-II", '5'},
    {"stress-xx", '!'}, {"stress-yy", '@'}, {"stress-xy", '#'}, {"stress-I", '$'}, {"stress-II", '%'},
    {"disp-x", '0'},    {"disp-y", '-'},
};

namespace {

// Succeeds only when the number takes up the whole text: "12px" and "" fail, and so does a value
// too large for long long.
bool whole_number(std::string_view v, long long* out)
{
    if (v.empty()) return false;
    const char* b = v.data();
    const char* e = b + v.size();
    // from_chars reads a leading minus but no plus, so one plus is stepped over here. In "+-5" the
    // plus stays and makes the parse fail; a lone "+" fails too.
    if (*b == '+' && v.size() > 1 && b[1] != '-') ++b;
    auto [p, ec] = std::from_chars(b, e, *out);
    return ec == std::errc() && p == e;
}

bool real_number(std::string_view v, double* out)
{
    if (v.empty()) return false;
    const char* b = v.data();
    const char* e = b + v.size();
    if (*b == '+' && v.size() > 1 && b[1] != '-') ++b;
    auto [p, ec] = std::from_chars(b, e, *out);
    // from_chars also accepts "inf" and "nan", which isfinite turns away. *out may already hold
    // such a value by then, so it counts only when the result is true.
    return ec == std::errc() && p == e && std::isfinite(*out);
}

std::string quoted(std::string_view v)
{
    std::string s = "\"";
    s += v;
    s += '"';
    return s;
}

// A number of 0 or more that fits an int; the model's own limit is checked once it is loaded.
bool count_value(const char* option, std::string_view v, int* out, std::string* error)
{
    long long n = 0;
    // Parsing into a long long first lets 3000000000 be refused here instead of being cut down by
    // the cast to int. *out keeps its old value on failure.
    if (!whole_number(v, &n) || n < 0 || n > 2147483647LL) {
        *error = std::string(option) + " needs a whole number of 0 or more, not " + quoted(v);
        return false;
    }
    *out = static_cast<int>(n);
    return true;
}

bool set_result(render_job& job, std::string_view v, std::string* error)
{
    if (v == "all") {
        job.all_results = true;
        return true;
    }
    for (int i = 0; i < 12; ++i)
        if (v == result_names[i].name) {
            // Assigning a one-element list makes the last --result win. "all" is kept as a flag
            // instead and leaves this list as it was, so all_results has to be looked at first.
            job.results = {i};
            job.all_results = false;
            return true;
        }
    std::string names;
    for (const result_name& r : result_names) names += std::string(" ") + r.name;
    *error = "--result " + quoted(v) + " is not a result; choose one of" + names + " or all";
    return false;
}

// The job has one highlight, a pair of code and number, so a later --node, --element or --material
// replaces an earlier one. The code is set only once the number has parsed.
bool set_highlight(render_job& job, int code, const char* option, std::string_view v, std::string* error)
{
    if (!count_value(option, v, &job.highlight_number, error)) return false;
    job.highlight_code = code;
    return true;
}

bool set_size(render_job& job, std::string_view v, std::string* error)
{
    const std::size_t x = v.find('x');
    long long w = 0, h = 0;
    // "640x480" splits at index 3 into 640 and 480. The split is at the first x, so "640x480x2"
    // leaves "480x2" for the height, which whole_number refuses. The upper bound also keeps both
    // casts to int in range.
    if (x == std::string_view::npos || !whole_number(v.substr(0, x), &w) || !whole_number(v.substr(x + 1), &h) ||
        w < 1 || h < 1 || w > 1000000 || h > 1000000) {
        *error = "--size needs WIDTHxHEIGHT in pixels, each 1 or more (such as 640x480), not " + quoted(v);
        return false;
    }
    job.width = static_cast<int>(w);
    job.height = static_cast<int>(h);
    return true;
}

// Exactly n finite numbers separated by commas.
bool real_list(std::string_view v, double* out, int n)
{
    std::string_view rest = v;
    for (int i = 0; i < n; ++i) {
        // The last number takes all that remains, which is how surplus values are caught: for n =
        // 3, "1,2,3,4" leaves "3,4" as the third piece and real_number refuses it. Too few values
        // fail earlier, when no comma is found. Spaces are not skipped, so "30, 0,5" fails as
        // well.
        const std::size_t comma = i < n - 1 ? rest.find(',') : rest.size();
        if (comma == std::string_view::npos || !real_number(rest.substr(0, comma), &out[i])) return false;
        rest = i < n - 1 ? rest.substr(comma + 1) : std::string_view{};
    }
    return true;
}

bool set_rotate(render_job& job, std::string_view v, std::string* error)
{
    // real_list fills its output one number at a time and may stop halfway, so the angles go to a
    // local array and reach the job only when all three are good.
    std::array<double, 3> a{};
    if (!real_list(v, a.data(), 3)) {
        *error = "--rotate needs three angles in degrees, RX,RY,RZ (such as 30,0,-15), not " + quoted(v);
        return false;
    }
    job.rotate = a;
    return true;
}

bool set_line(render_job& job, std::string_view v, std::string* error)
{
    double e[4];
    if (!real_list(v, e, 4)) {
        *error = "--line needs its two ends in model coordinates, X0,Y0,X1,Y1 (such as 0,2.5,10,2.5), not " +
                 quoted(v);
        return false;
    }
    job.line = line_segment{e[0], e[1], e[2], e[3]};
    return true;
}

bool set_points(render_job& job, std::string_view v, std::string* error)
{
    long long n = 0;
    // Both ends of the line count as samples, hence the minimum of 2.
    if (!whole_number(v, &n) || n < 2 || n > max_line_points) {
        *error = "--points needs a whole number from 2 to " + std::to_string(max_line_points) + ", not " + quoted(v);
        return false;
    }
    job.points = static_cast<int>(n);
    return true;
}

// Fills an optional, so that an option left out stays distinct from one given as 0. zero_allowed
// separates the two users: --amplify 0 is accepted, --zoom 0 is refused.
bool set_real(std::optional<double>& out, const char* option, const char* what, bool zero_allowed,
              std::string_view v, std::string* error)
{
    double d = 0.0;
    if (!real_number(v, &d) || d < 0.0 || (!zero_allowed && d == 0.0)) {
        *error = std::string(option) + " needs " + what + ", not " + quoted(v);
        return false;
    }
    out = d;
    return true;
}

// The member pointer is a template argument, not a captured value, because option_row::apply is a
// plain function pointer and cannot carry any state.
template <bool render_job::*flag>
bool set_flag(render_job& job, std::string_view, std::string*)
{
    job.*flag = true;
    return true;
}

bool set_edges(render_job& job, std::string_view v, std::string* error)
{
    if (v == "on") job.edges = outline_all;
    else if (v == "auto") job.edges = outline_auto;
    else if (v == "off") job.edges = outline_none;
    else {
        *error = "--edges needs on, auto or off, not " + quoted(v);
        return false;
    }
    return true;
}

// The three switches write one field, so the last one given wins: --before --both shows both
// meshes.
template <mesh_choice choice>
bool set_meshes(render_job& job, std::string_view, std::string*)
{
    job.meshes = choice;
    return true;
}

}  // namespace

// The order of the rows is the order of the help text. A row with a null value placeholder is a
// switch and takes no argument. The lambdas must stay free of captures to convert to function
// pointers. Text values are copied into the job's strings, since the view passed in ends with the
// parser's loop pass.
const std::vector<option_row> option_rows = {
    {"-o", "FILE",
     "the picture to write (required unless --line with --csv or --plot): PNG, or PDF, SVG or EPS (vector "
     "graphics, text as text) by the extension .png .pdf .svg .eps or --format; with --result all, "
     "FILE-<result>.png (.pdf ...) for each",
     [](render_job& j, std::string_view v, std::string*) { j.output = v; return true; }},
    {"--format", "png|pdf|svg|eps", "the format of -o and --plot whatever their names end in",
     [](render_job& j, std::string_view v, std::string* e) {
         // f serves only to check the word. The job keeps the text, and choose_formats turns it
         // into a format for each file.
         picture_format f;
         if (!format_named(v, &f)) {
             *e = "--format needs png, pdf, svg or eps, not " + quoted(v);
             return false;
         }
         j.format = v;
         return true;
     }},
    {"--mode", "N", "mode N of modal data (0: the static post file), the answer to the viewer's mode question",
     [](render_job& j, std::string_view v, std::string* e) {
         int n = 0;
         if (!count_value("--mode", v, &n, e)) return false;
         j.mode = n;
         return true;
     }},
    {"--step", "K", "step K of the model's series: for modal data mode K (1 or more), as --mode K",
     [](render_job& j, std::string_view v, std::string* e) {
         // Not count_value, because that accepts 0 and steps start at 1.
         long long n = 0;
         if (!whole_number(v, &n) || n < 1 || n > 2147483647LL) {
             *e = "--step needs a step number of 1 or more, not " + quoted(v);
             return false;
         }
         // Steps and modes share job.mode, so the later of --mode and --step sets the number.
         j.mode = static_cast<int>(n);
         j.mode_option = "--step";
         return true;
     }},
    {"--result", "R",
     "colour by R: strain-xx strain-yy strain-xy strain-I strain-II stress-xx stress-yy stress-xy stress-I "
     "stress-II disp-x disp-y, or all (one picture each); default strain-xx",
     set_result},
    {"--before", nullptr, "show the undeformed mesh only", set_meshes<mesh_choice::before>},
    {"--after", nullptr, "show the deformed mesh only (the start-up view with both files)",
     set_meshes<mesh_choice::after>},
    {"--both", nullptr, "show both meshes", set_meshes<mesh_choice::both>},
    {"--outline", nullptr, "outlines only, no filled elements", set_flag<&render_job::outline>},
    {"--edges", "on|auto|off",
     "outlines of filled elements: all (on, the default), only where an element is at least 3 pixels wide "
     "(auto) or none (off), as key l",
     set_edges},
    {"--contours", nullptr, "lines where the result crosses the inner band boundaries (key C)",
     set_flag<&render_job::contours>},
    {"--lit", nullptr, "lit surfaces without result colours (key r)", set_flag<&render_job::lit>},
    {"--axes", nullptr, "show the axes (key x)", set_flag<&render_job::axes>},
    {"--disp", nullptr, "show the prescribed displacements (key d)", set_flag<&render_job::disp>},
    {"--forces", nullptr, "show the applied forces (key f)", set_flag<&render_job::forces>},
    {"--node", "N", "highlight node N (key n)",
     [](render_job& j, std::string_view v, std::string* e) { return set_highlight(j, code_node, "--node", v, e); }},
    {"--element", "N", "highlight element N (key e)",
     [](render_job& j, std::string_view v, std::string* e) {
         return set_highlight(j, code_element, "--element", v, e);
     }},
    {"--material", "N", "highlight the elements of material N (key m)",
     [](render_job& j, std::string_view v, std::string* e) {
         return set_highlight(j, code_material, "--material", v, e);
     }},
    {"--amplify", "F",
     "amplification factor F of the displacements (0 or more; default 1), or auto: the largest displacement a "
     "tenth of the model's size; the view frames the shapes drawn at F",
     [](render_job& j, std::string_view v, std::string* e) {
         // The flag and the factor exclude each other. "auto" drops a factor given earlier, and a
         // number given after "auto" clears the flag, so the last --amplify decides.
         j.amplify_auto = v == "auto";
         if (j.amplify_auto) {
             j.amplify.reset();
             return true;
         }
         return set_real(j.amplify, "--amplify", "a factor of 0 or more or auto", true, v, e);
     }},
    {"--ortho", nullptr, "orthographic projection (key p)", set_flag<&render_job::ortho>},
    {"--zoom", "Z", "magnify the start-up view Z times (Z above 0; 0.5 shows twice as much)",
     [](render_job& j, std::string_view v, std::string* e) {
         return set_real(j.zoom, "--zoom", "a magnification above 0", false, v, e);
     }},
    {"--rotate", "RX,RY,RZ", "rotate the model by RX, RY, RZ degrees about x, y, z", set_rotate},
    {"--view", "FILE", "band limits, box and steps from FILE, an edited qdview.dat (as key h reads it)",
     [](render_job& j, std::string_view v, std::string*) { j.view_file = v; return true; }},
    {"--line", "X0,Y0,X1,Y1",
     "values along the line from (X0, Y0) to (X1, Y1), model coordinates, for --csv and --plot, and drawn on "
     "the -o picture (key L)",
     set_line},
    {"--points", "N", "samples along the line, both ends included (2 to 1000000; default 200)", set_points},
    {"--csv", "FILE", "the values along the line as CSV, like the viewer's Line.csv",
     [](render_job& j, std::string_view v, std::string*) { j.csv = v; return true; }},
    {"--plot", "FILE", "the plot along the line as a PNG, like the viewer's Line.png, or PDF, SVG or EPS as -o",
     [](render_job& j, std::string_view v, std::string*) { j.plot = v; return true; }},
    {"--size", "WxH", "picture of the mesh W x H pixels (default 320x320, the window's size)", set_size},
    {"--no-legend", nullptr, "the mesh window only, without the colour scale beside it",
     [](render_job& j, std::string_view, std::string*) { j.legend = false; return true; }},
    {"--echo", nullptr, "print the viewer's console echo of everything read", set_flag<&render_job::echo>},
    {"--help", nullptr, "show this text (also -h)", set_flag<&render_job::help>},
    {"--version", nullptr, "show the version", set_flag<&render_job::version>},
};

// Options write to the job as they are read, so after a false return it may be partly filled and
// should not be used.
bool parse_command_line(const std::vector<std::string>& args, render_job& job, std::string* error)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" is too short to be an option and is taken as the model name.
        if (a.size() > 1 && a[0] == '-') {
            const option_row* row = nullptr;
            for (const option_row& r : option_rows)
                if (a == r.name || (is_help_option(a) && std::string_view(r.name) == "--help")) row = &r;
            if (row == nullptr) {
                *error = unknown_option(a);
                return false;
            }
            std::string value;
            if (row->value != nullptr) {
                // The next argument is the value whatever it looks like. That lets "--rotate
                // -30,0,0" work, and it also means "--csv --plot" names a file "--plot".
                if (i + 1 >= args.size()) {
                    *error = std::string(row->name) + " needs a value: " + row->name + " " + row->value;
                    return false;
                }
                value = args[++i];
            }
            if (!row->apply(job, value, error)) return false;
            // Help and version end the parse at once: later arguments are not read and neither a
            // model name nor an output is required. A fault in an earlier argument is still
            // reported first.
            if (job.help || job.version) return true;
        } else if (job.name.empty()) {
            job.name = a;
        } else {
            *error = "one model name only: " + quoted(job.name) + " and " + quoted(a);
            return false;
        }
    }
    if (job.name.empty()) {
        *error = "no model name given";
        return false;
    }
    // These three options mean nothing without a line. The message names the first one present, in
    // the order --csv, --plot, --points.
    if (!job.line && (!job.csv.empty() || !job.plot.empty() || job.points)) {
        *error = std::string(!job.csv.empty() ? "--csv" : !job.plot.empty() ? "--plot" : "--points") +
                 " needs a line: --line X0,Y0,X1,Y1";
        return false;
    }
    // A CSV or plot alone is enough output. The check above has already made sure that either of
    // them comes with a line.
    if (job.output.empty() && job.csv.empty() && job.plot.empty()) {
        *error = job.line ? "--line needs a file to write: -o FILE, --csv FILE or --plot FILE"
                          : "no output file given: -o FILE";
        return false;
    }
    return true;
}

std::string help_text()
{
    std::string t =
        "usage: qdrender NAME [options] -o picture.png\n"
        "       qdrender NAME --line X0,Y0,X1,Y1 [options] --csv values.csv [--plot plot.png]\n"
        "Draws the TELDRA mesh view of model NAME (typed as at the viewer's prompt: an input\n"
        "file or a post file) into a PNG, PDF, SVG or EPS, without a display. Writes no qdview.dat.\n\n";
    // Help words start at column 22 and lines end by column 79, which leaves 57 characters for
    // text on a continued line.
    constexpr std::size_t indent = 22, width = 79;
    for (const option_row& r : option_rows) {
        std::string line = std::string("  ") + r.name + (r.value ? std::string(" ") + r.value : "");
        // Short names are padded to the indent; longer ones get two spaces. "  --format
        // png|pdf|svg|eps" is 26 characters, so its help starts after 28.
        line.resize(line.size() < indent ? indent : line.size() + 2, ' ');
        // The help text wrapped at word ends, continued under its first word.
        std::string_view words = r.help;
        while (!words.empty()) {
            std::size_t end = words.find(' ');
            const std::string_view word = words.substr(0, end);
            // line ends in a space that is cut off when it is printed, so the sum is the exact
            // printed width with this word. The first condition keeps a word wider than the column
            // from leaving a blank line before it.
            if (line.size() > indent && line.size() + word.size() > width) {
                t += line.substr(0, line.size() - 1) + "\n";
                line.assign(indent, ' ');
            }
            line += std::string(word) + " ";
            words = end == std::string_view::npos ? std::string_view{} : words.substr(end + 1);
        }
        t += line.substr(0, line.size() - 1) + "\n";
    }
    return t;
}

std::string output_for_result(const std::string& output, const char* name, const char* extension)
{
    const std::size_t slash = output.rfind('/');
    const std::size_t dot = output.rfind('.');
    // A dot inside a folder name is no extension: "run.1/pic" becomes "run.1/pic-disp-x.png" with
    // the default extension.
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    if (!has_ext) return output + "-" + name + extension;
    // Only the last dot splits the name, and the file's own extension is kept over the one passed
    // in: "a.b.pdf" gives "a.b-disp-x.pdf".
    return output.substr(0, dot) + "-" + name + output.substr(dot);
}
