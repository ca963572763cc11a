/*
 * Settles the picture format of each requested file and draws the colour scale as vector shapes.
 * choose_formats runs on a job that parse_command_line has filled and writes its output_format and
 * plot_format. add_legend is independent of that and places the scale's parts from a
 * legend_layout.
 */
#include "tools/qdrender/vector_output.h"

#include "analysis/analysis_state.h"
#include "meshview/view_state.h"
#include "panel/panel_state.h"

namespace {

bool format_of_file(const char* option, const std::string& path, const std::string& named, picture_format* format,
                    std::string* error)
{
    picture_format by_name = picture_format::png;
    const bool known = format_of_path(path, &by_name);
    if (!named.empty()) {
        // The result needs no check, since the --format option accepted this word when it was
        // parsed.
        format_named(named, format);
        // Only a recognised extension can contradict --format: with --format pdf, "pic.svg" is
        // refused, while "pic.v2" is written as PDF.
        if (known && by_name != *format) {
            *error = std::string(option) + " " + path + ": the name ends in " + format_extension(by_name) +
                     ", and --format asks for " + named;
            return false;
        }
        return true;
    }
    if (!known) {
        const std::size_t slash = path.rfind('/'), dot = path.rfind('.');
        // A dot before the last slash belongs to a folder, so "out.d/pic" is reported as having no
        // extension.
        const bool has_dot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        *error = std::string(option) + " " + path + ": " +
                 (has_dot ? "\"" + path.substr(dot) + "\" is not a picture format I write"
                          : std::string("the name has no picture extension")) +
                 "; end it in .png, .pdf, .svg or .eps, or give --format png|pdf|svg|eps";
        return false;
    }
    *format = by_name;
    return true;
}

}  // namespace

bool choose_formats(render_job& job, std::string* error)
{
    // A file that was not asked for is skipped and its format stays at the default.
    if (!job.output.empty() && !format_of_file("-o", job.output, job.format, &job.output_format, error)) return false;
    if (!job.plot.empty() && !format_of_file("--plot", job.plot, job.format, &job.plot_format, error)) return false;
    return true;
}

void add_legend(vector_scene& scene, int x0, const legend_layout& l)
{
    // The background goes in first, so the swatches and words follow it in the scene. x0 shifts
    // columns only; rows are the layout's own.
    scene.rectangle(x0, 0, x0 + l.width, l.height, black_color);
    for (int b = 0; b < band_count; ++b)
        scene.rectangle(x0 + l.swatch_left, l.swatch_top[b], x0 + l.swatch_right, l.swatch_bottom[b], band_colors[b]);
    scene.words(x0 + l.text_x, l.title_baseline, l.char_advance, white_color, scale_title);
    for (int k = 0; k < scale_label_count; ++k)
        scene.words(x0 + l.text_x, l.label_baseline[k], l.char_advance, white_color, scale_labels[k]);
}
