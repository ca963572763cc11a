// qdrender's command line: one table of options serves the parser, --help
// and the README, and the job it fills says what to draw and where.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "meshview/line_tool.h"
#include "meshview/vector_file.h"

// One result component: its command-line name and the mesh-window key that chooses it.
struct result_name {
    const char* name;  // "stress-xx"
    char key;          // '!'
};
extern const result_name result_names[12];

enum class mesh_choice { start_up, before, after, both };

struct render_job {
    std::string name;    // model name as typed at the viewer's prompt
    std::string output;  // -o: the picture (with --result all the stem of one picture per component)
    std::string format;  // --format: png, pdf, svg or eps for -o and --plot; empty = by their extensions
    picture_format output_format = picture_format::png;  // of -o, once choose_formats has run
    picture_format plot_format = picture_format::png;    // of --plot, once choose_formats has run
    std::optional<int> mode;      // --mode or --step: answer to the mode question of modal data
    const char* mode_option = "--mode";  // the option that gave it, for the messages
    std::vector<int> results;     // indices into result_names; empty = the start-up choice
    bool all_results = false;     // --result all
    mesh_choice meshes = mesh_choice::start_up;
    bool outline = false, lit = false, axes = false, disp = false, forces = false, ortho = false;
    int edges = 0;            // --edges: outline_all, outline_auto or outline_none, as key l
    bool contours = false;    // --contours: lines at the inner band boundaries, as key C
    int highlight_code = 0;   // code_node, code_element or code_material; 0 = none
    int highlight_number = 0;  // its node, element or material number
    std::optional<double> amplify;  // --amplify: the amplification factor
    bool amplify_auto = false;      // --amplify auto: the largest displacement a tenth of the model's size
    std::optional<double> zoom;     // --zoom: magnification against the start-up view
    std::optional<std::array<double, 3>> rotate;  // --rotate: angle_x, angle_y, angle_z in degrees
    std::string view_file;    // --view: qdview.dat-format file read as key "h" reads qdview.dat
    int width = 320, height = 320;
    std::optional<line_segment> line;  // --line: values along it, for --csv and --plot
    std::optional<int> points;         // --points: samples along the line (default 200, as in the viewer)
    std::string csv;                   // --csv: the line's values
    std::string plot;                  // --plot: the line's plot (with --result all the stem of one PNG each)
    bool legend = true;
    bool echo = false;
    bool help = false;
    bool version = false;
};

// One option: its name, the placeholder of its value (nullptr for a switch),
// its help text and how it fills the job. Adding an option is adding a row.
struct option_row {
    const char* name;
    const char* value;
    const char* help;
    // Takes the value (empty for a switch); false with *error saying what is wrong.
    bool (*apply)(render_job& job, std::string_view value, std::string* error);
};
extern const std::vector<option_row> option_rows;

// Reads the arguments after the program name. False with *error (one line,
// naming the option and what it accepts) on anything it cannot use.
bool parse_command_line(const std::vector<std::string>& args, render_job& job, std::string* error);

// The --help text: usage line and one line per option row.
std::string help_text();

// Output file of result component `name` for -o `output` with --result all:
// picture.png gives picture-stress-xx.png; a name without an extension gets `extension`.
std::string output_for_result(const std::string& output, const char* name, const char* extension = ".png");
