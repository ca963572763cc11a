// qdview.dat: the user-editable copy of the extremes and view settings.
//
// The file is read back with formatted scanning, where a blank matches any
// run of white space: edited spacing, blank lines and CR before LF all read
// the same. Every step is a fixed scan or a bounded line skip, so a short or
// garbled file can only leave settings unchanged, never loop or overrun.
#include "analysis/view_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/analysis_state.h"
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
};

struct setting_group {
    const char* heading;  // ends in the blank that begins the value line
    int count;
    setting_field fields[6];
};

const setting_group setting_groups[] = {
    {"Orthographic viewport parameters(right, left, top, bootom, near1, far1)\n ", 6,
     {{&ortho_right, nullptr, nullptr},
      {&ortho_left, nullptr, nullptr},
      {&ortho_top, nullptr, nullptr},
      {&ortho_bottom, nullptr, nullptr},
      {&ortho_near, nullptr, nullptr},
      {nullptr, nullptr, &ortho_far}}},
    {"Perspective viewport parameters( mesh width and height)\n ", 2,
     {{nullptr, &mesh_width, nullptr}, {nullptr, &mesh_height, nullptr}}},
    {"Step sizes in x, y, z\n ", 3, {{&step_x, nullptr, nullptr}, {&step_y, nullptr, nullptr}, {&step_z, nullptr, nullptr}}},
    {"Amplification size\n ", 1, {{&amplify_size, nullptr, nullptr}}},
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

// The scans below need no result: a step that matches nothing leaves its
// settings alone, and the next step starts wherever this one stopped.

// Discards the rest of the current line with its line end, at most 511 characters.
void skip_line(std::FILE* in)
{
    char rest[512];
    const char* skipped = std::fgets(rest, sizeof rest, in);
    static_cast<void>(skipped);
}

// Skips white space, line ends included.
void skip_space(std::FILE* in)
{
    const int matched = std::fscanf(in, " ");
    static_cast<void>(matched);
}

// One row: two label words, two nodes, then minimum and maximum straight
// into the settings, so a field that does not match leaves its setting as it
// was. The scan stops at the first field that does not match.
void scan_row(std::FILE* in, const result_row& row, int* node)
{
    char word1[21];
    char word2[6];
    const int matched = std::fscanf(in, "%20s %5s %d %d %lf %lf\n", word1, word2, &node[0], &node[1], row.min, row.max);
    static_cast<void>(matched);
}

// The numbers of one setting group, stopping at the first that does not
// match; the trailing line end is matched only when all of them did.
void scan_settings(std::FILE* in, const setting_group& group)
{
    for (int i = 0; i < group.count; ++i) {
        const setting_field& field = group.fields[i];
        double discarded = 0.0;
        const int matched = field.whole != nullptr ? std::fscanf(in, " %d", field.whole)
                            : field.fixed != nullptr ? std::fscanf(in, " %lf", &discarded)
                                                     : std::fscanf(in, " %lf", field.real);
        if (matched != 1) return;
    }
    skip_space(in);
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

void qdviewreader()
{
    std::FILE* in = std::fopen(view_file_name, "r");
    if (in == nullptr) {
        std::printf("Could not read %s: %s; the view parameters in effect are kept\n", view_file_name,
                    std::strerror(errno));
        return;
    }
    read_view_stream(in);
    std::fclose(in);
}

void read_view_stream(std::FILE* in)
{
    // The nodes serve only the echo; one that does not scan shows as -1, which no node has.
    extreme_node_table nodes;
    for (auto& pair : nodes) pair[0] = pair[1] = -1;

    bool first = true;
    for (const result_group& group : result_groups) {
        if (!first) skip_space(in);
        first = false;
        if (group.caption != nullptr) {
            skip_line(in);
            skip_line(in);
        }
        for (int r = 0; r < group.row_count; ++r) scan_row(in, group.rows[r], nodes[group.first_quantity + r]);
    }
    skip_space(in);
    for (const setting_group& group : setting_groups) {
        skip_line(in);
        scan_settings(in, group);
    }

    if (console_echo) print_view(stdout, nodes, true);
}
