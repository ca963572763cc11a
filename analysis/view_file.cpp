// qdview.dat: the user-editable copy of the extremes and view settings.
//
// The file is read back as the layout was written, with any run of white
// space between fields: edited spacing, blank lines and CR before LF all
// read the same. A short or garbled file is reported at its first field that
// does not match, and changes no setting.
#include "analysis/view_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "model/data_file.h"
#include "model/safe_write.h"

const char* view_file_name = "qdview.dat";
int view_file_writes = 1;

namespace {

// One row of extremes: its label and the minimum and maximum it shows.
struct result_row {
    const char* label;
    double* min;
    double* max;
};

// A block of rows. The file names its column heads before the first two
// blocks; the echo shows its own caption for the stress block.
struct result_group {
    const char* caption;       // in the file; nullptr: neither caption nor heads
    const char* heads;
    const char* echo_caption;  // on the console
    const char* echo_heads;
    const char* row_format;    // label, node of min, node of max, min, max
    const char* echo_row_format;
    int first_quantity;        // index of the first row in the extreme node table
    int row_count;
    result_row rows[5];
};

const char* const node_caption = "                            node\n";
const char* const displacement_heads = "                          min  max       min            max\n";
const char* const component_heads = "                        min       max         min           max\n";
const char* const gauss_caption = "                        el. gauss pt.\n";
const char* const displacement_format = "%s        %5d %5d   %14.6e %14.6e\n";
const char* const component_format = "%-21s%5d     %5d   %14.6e %14.6e\n";
const char* const component_echo_format = "%-21s%5d     %5d  %14.6e %14.6e\n";

const result_group result_groups[] = {
    {node_caption, displacement_heads, node_caption, displacement_heads, displacement_format,
     displacement_format, 0, 2,
     {{"displacement Ux", &ux_min, &ux_max}, {"displacement Uy", &uy_min, &uy_max}}},
    {node_caption, component_heads, gauss_caption, component_heads, component_format, component_echo_format, 2, 5,
     {{"stress xx", &stress_min[0], &stress_max[0]},
      {"stress yy", &stress_min[1], &stress_max[1]},
      {"stress xy", &stress_min[2], &stress_max[2]},
      {"stress I", &stress_min[3], &stress_max[3]},
      {"stress II", &stress_min[4], &stress_max[4]}}},
    {nullptr, nullptr, nullptr, nullptr, component_format, component_echo_format, 7, 5,
     {{"strain xx", &strain_min[0], &strain_max[0]},
      {"strain yy", &strain_min[1], &strain_max[1]},
      {"strain xy", &strain_min[2], &strain_max[2]},
      {"strain I", &strain_min[3], &strain_max[3]},
      {"strain II", &strain_min[4], &strain_max[4]}}},
};

// One number of the settings at the end of the file. The far plane is a
// constant: it is written, and read only to get past it.
struct setting_field {
    double* real;         // printed "%14.6e", scanned "%lf"
    int* whole;           // printed "%6d", scanned "%d"
    const double* fixed;  // printed from here, scanned and discarded
    const char* name;     // for messages
};

struct setting_group {
    const char* heading;  // ends in the blank that begins the value line
    int count;
    setting_field fields[6];
};

const setting_group setting_groups[] = {
    {"Orthographic viewport parameters(right, left, top, bootom, near1, far1)\n ", 6,
     {{&ortho_right, nullptr, nullptr, "the right side of the orthographic box"},
      {&ortho_left, nullptr, nullptr, "the left side of the orthographic box"},
      {&ortho_top, nullptr, nullptr, "the top of the orthographic box"},
      {&ortho_bottom, nullptr, nullptr, "the bottom of the orthographic box"},
      {&ortho_near, nullptr, nullptr, "the near plane of the orthographic box"},
      {nullptr, nullptr, &ortho_far, "the far plane of the orthographic box"}}},
    {"Perspective viewport parameters( mesh width and height)\n ", 2,
     {{nullptr, &mesh_width, nullptr, "the mesh width"}, {nullptr, &mesh_height, nullptr, "the mesh height"}}},
    {"Step sizes in x, y, z\n ", 3,
     {{&step_x, nullptr, nullptr, "the step in x"},
      {&step_y, nullptr, nullptr, "the step in y"},
      {&step_z, nullptr, nullptr, "the step in z"}}},
    {"Amplification size\n ", 1, {{&amplify_size, nullptr, nullptr, "the amplification size"}}},
};

// The whole layout, to a file or to the console. The echo differs only in
// the stress caption and in the two-blank spacing of the component rows.
void print_view(std::FILE* out, const extreme_node_table& nodes, bool echo)
{
    bool first = true;
    for (const result_group& group : result_groups) {
        if (!first) std::fputs("\n", out);
        first = false;
        if (group.caption != nullptr) {
            std::fputs(echo ? group.echo_caption : group.caption, out);
            std::fputs(echo ? group.echo_heads : group.heads, out);
        }
        const char* format = echo ? group.echo_row_format : group.row_format;
        for (int r = 0; r < group.row_count; ++r) {
            const result_row& row = group.rows[r];
            const int* node = nodes[group.first_quantity + r];
            std::fprintf(out, format, row.label, node[0], node[1], *row.min, *row.max);
        }
    }
    std::fputs("\n", out);
    for (const setting_group& group : setting_groups) {
        std::fputs(group.heading, out);
        for (int i = 0; i < group.count; ++i) {
            const setting_field& field = group.fields[i];
            if (i > 0) std::fputs(" ", out);
            if (field.whole != nullptr)
                std::fprintf(out, "%6d", *field.whole);
            else
                std::fprintf(out, "%14.6e", field.fixed != nullptr ? *field.fixed : *field.real);
        }
        std::fputs("\n", out);
    }
}

// Reading follows the written layout step by step: a line skip where the
// writer put a caption, heading or column heads, and white space (line ends
// included) between all numbers. The first field that does not match ends
// the reading with its file:line problem.
class view_scan {
public:
    explicit view_scan(DataFile& file) : s_(file) {}

    const std::string& problem() const { return problem_; }
    void skip_line() { s_.discard_line(); }
    void skip_space() { s_.skip_space(); }

    // "%Ns": a word of at most max bytes; only the end of the file fails it.
    bool word(std::size_t max, const std::string& what)
    {
        const char* at = s_.next_token();
        const char* end = s_.file().end();
        if (at == end) return fail(at, what);
        const char* p = at;
        for (std::size_t n = 0; p != end && n < max && !Scanner::is_space(static_cast<unsigned char>(*p)); ++n) ++p;
        s_.seek(p);
        return true;
    }
    bool whole(int* value, const std::string& what)
    {
        const char* at = s_.next_token();
        return s_.read_int(value) == Scan::ok || fail(at, what + " (a whole number)");
    }
    bool real(double* value, const std::string& what)
    {
        const char* at = s_.next_token();
        return s_.read_real(value) == Scan::ok || fail(at, what + " (a number)");
    }

private:
    bool fail(const char* at, const std::string& what)
    {
        problem_ = format_problem(s_.file(), at, what, s_.describe(at));
        problem_.pop_back();  // the line end
        return false;
    }
    Scanner s_;
    std::string problem_;
};

// One row: two label words, the nodes of the minimum and the maximum, then
// the minimum and the maximum, straight into the settings.
bool scan_row(view_scan& in, const result_row& row, int* node)
{
    const std::string label = row.label;
    return in.word(20, "the " + label + " row") && in.word(5, "the " + label + " row") &&
           in.whole(&node[0], "the node of the minimum of " + label) &&
           in.whole(&node[1], "the node of the maximum of " + label) &&
           in.real(row.min, "the minimum of " + label) && in.real(row.max, "the maximum of " + label);
}

bool scan_settings(view_scan& in, const setting_group& group)
{
    for (int i = 0; i < group.count; ++i) {
        const setting_field& field = group.fields[i];
        double discarded = 0.0;
        const bool read = field.whole != nullptr ? in.whole(field.whole, field.name)
                                                 : in.real(field.real != nullptr ? field.real : &discarded, field.name);
        if (!read) return false;
    }
    return true;
}

// Every setting the reader may change, as it was before: a file that fails
// half-way leaves none of them changed.
class settings_snapshot {
public:
    settings_snapshot()
    {
        for (const result_group& group : result_groups)
            for (int r = 0; r < group.row_count; ++r) {
                reals_.push_back(*group.rows[r].min);
                reals_.push_back(*group.rows[r].max);
            }
        for (const setting_group& group : setting_groups)
            for (int i = 0; i < group.count; ++i) {
                if (group.fields[i].real != nullptr) reals_.push_back(*group.fields[i].real);
                if (group.fields[i].whole != nullptr) wholes_.push_back(*group.fields[i].whole);
            }
    }
    void restore() const
    {
        std::size_t r = 0, w = 0;
        for (const result_group& group : result_groups)
            for (int k = 0; k < group.row_count; ++k) {
                *group.rows[k].min = reals_[r++];
                *group.rows[k].max = reals_[r++];
            }
        for (const setting_group& group : setting_groups)
            for (int i = 0; i < group.count; ++i) {
                if (group.fields[i].real != nullptr) *group.fields[i].real = reals_[r++];
                if (group.fields[i].whole != nullptr) *group.fields[i].whole = wholes_[w++];
            }
    }

private:
    std::vector<double> reals_;
    std::vector<int> wholes_;
};

// The steps of the reading, from the file's start.
bool scan_view(view_scan& in, extreme_node_table& nodes)
{
    bool first = true;
    for (const result_group& group : result_groups) {
        if (!first) in.skip_space();
        first = false;
        if (group.caption != nullptr) {
            in.skip_line();
            in.skip_line();
        }
        for (int r = 0; r < group.row_count; ++r)
            if (!scan_row(in, group.rows[r], nodes[group.first_quantity + r])) return false;
    }
    in.skip_space();
    for (const setting_group& group : setting_groups) {
        in.skip_line();
        if (!scan_settings(in, group)) return false;
        in.skip_space();
    }
    return true;
}

}  // namespace

bool write_view_file(const extreme_node_table& nodes)
{
    if (view_file_writes == 0) return true;
    // The whole text first, then one write through a temporary file: a full
    // disk or a kill in the middle leaves the previous qdview.dat (and the
    // user's edits in it) as it was.
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    std::string error;
    bool written = false;
    if (out == nullptr) {
        error = std::string("cannot write ") + view_file_name + ": " + std::strerror(errno);
    } else {
        print_view(out, nodes, false);
        std::fclose(out);
        written = write_file_atomically(view_file_name, std::string_view(text, length), &error);
    }
    std::free(text);
    if (!written)
        std::printf("Could not save the view parameters: %s; they are in effect, and any earlier %s is kept\n",
                    error.c_str(), view_file_name);
    return written;
}

bool qdviewreader()
{
    std::string problem;
    if (read_view_file(view_file_name, &problem)) return true;
    std::printf("%s; the view parameters in effect are kept\n", problem.c_str());
    std::fflush(stdout);
    return false;
}

bool read_view_file(const std::string& name, std::string* problem)
{
    std::string refusal;
    errno = 0;
    std::unique_ptr<DataFile> file(DataFile::open(name, &refusal));
    if (file == nullptr) {
        *problem = !refusal.empty() ? refusal : "Could not read " + name + ": " + std::strerror(errno);
        return false;
    }
    return read_view_data(*file, problem);
}

bool read_view_data(DataFile& file, std::string* problem)
{
    extreme_node_table nodes{};
    const settings_snapshot before;
    view_scan in(file);
    if (!scan_view(in, nodes)) {
        before.restore();
        *problem = in.problem();
        return false;
    }
    if (console_echo) print_view(stdout, nodes, true);
    return true;
}
