// qdrender: the mesh view of a model drawn into a PNG with no window system.
// It loads the model as the viewer does (same name resolution, no echo, no
// qdview.dat), sets the view state as the viewer's keys would, and draws the
// frame with the mesh window's own functions into an offscreen context.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/auto_amplify.h"
#include "meshview/mesh_arrays.h"
#include "meshview/mesh_keys.h"
#include "meshview/mesh_window.h"
#include "meshview/png_image.h"
#include "meshview/prompts.h"
#include "meshview/render.h"
#include "meshview/view_state.h"
#include "app/import_load.h"
#include "app/startup.h"
#include "lineplot/line_window.h"
#include "lineplot/line_plot_scene.h"
#include "meshview/line_tool.h"
#include "meshview/markers.h"
#include "model/command_line.h"
#include "model/file_check.h"
#include "model/model_store.h"
#include "model/safe_write.h"
#include "panel/panel_state.h"
#include "tools/qdrender/legend.h"
#include "tools/qdrender/offscreen.h"
#include "tools/qdrender/render_job.h"
#include "tools/qdrender/vector_output.h"

namespace {

// Exit status of a model or file that cannot be read or written.
constexpr int failed = 1;

int fail(int status, const std::string& why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "qdrender: %s\n", why.c_str());
    return status;
}

// A command line that cannot be used: its one line, after what was printed before.
int bad_usage(const std::string& why)
{
    std::fflush(stdout);
    return usage_error("qdrender", why);
}

std::string range_of(const char* kind, int count)
{
    if (count <= 0) return std::string("has no ") + kind + "s";
    return std::string("has ") + kind + "s 0 to " + std::to_string(count - 1);
}

// The post file that the viewer looks for after the answers of the job.
std::string post_file_name(const render_job& job)
{
    const int mode = job.mode.value_or(0);
    return job.name + (mode > 0 ? ".mod-" + std::to_string(mode) : std::string()) + ".oqd";
}

// What the command line asks of the loaded model, checked against its counts.
bool check_against_model(const render_job& job, std::string* error)
{
    if (job.mode) {
        const std::string m = std::string(job.mode_option) + " " + std::to_string(*job.mode);
        // An answer left over: no mode question was asked (not modal data, or a post file named).
        const bool asked = console_answers.empty();
        if (!asked || *job.mode > mode_count) {
            *error = m + ": " + mode_problem(job.name, *job.mode, asked ? mode_count : 0);
            if (asked) *error += " (0 is the static post file)";
            return false;
        }
        if (post_flag == 0) {
            *error = m + ": there is no post file " + post_file_name(job);
            return false;
        }
    }
    if (job.amplify_auto && post_flag == 0) {
        *error = "--amplify auto: " + job.name + " has no post file, so no displacements to amplify";
        return false;
    }
    // A mesh whose file is missing would leave the picture empty.
    const bool needs_before = job.meshes == mesh_choice::before || job.meshes == mesh_choice::both;
    const bool needs_after = job.meshes == mesh_choice::after || job.meshes == mesh_choice::both;
    if (needs_before && input_flag == 0) {
        *error = std::string(job.meshes == mesh_choice::both ? "--both" : "--before") +
                 ": the undeformed mesh comes from the input file, and " + job.name + " has none";
        return false;
    }
    if (needs_after && post_flag == 0) {
        *error = std::string(job.meshes == mesh_choice::both ? "--both" : "--after") +
                 ": the deformed mesh comes from the post file, and " + job.name + " has none";
        return false;
    }
    struct limit {
        int code;
        const char* option;
        const char* kind;
        int count;
    };
    const limit limits[] = {{code_node, "--node", "node", node_count},
                            {code_element, "--element", "element", element_count},
                            {code_material, "--material", "material", material_count}};
    for (const limit& l : limits)
        if (job.highlight_code == l.code && job.highlight_number >= l.count) {
            *error = std::string(l.option) + " " + std::to_string(job.highlight_number) + ": " + job.name + " " +
                     range_of(l.kind, l.count);
            return false;
        }
    return true;
}

// The start view around the shapes drawn (the deformed one at the factor
// drawn, the undeformed one), instead of around the deformed one at 1.
void frame_drawn_shapes()
{
    bool any = false;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    const auto take = [&](const double* xy) {
        for (long n = 0; n < node_count; ++n) {
            const double x = xy[2 * n], y = xy[2 * n + 1];
            if (!any) x0 = x1 = x, y0 = y1 = y, any = true;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    };
    if (after_flag == 1 && post_flag == 1) take(coords_after);
    if (before_flag == 1) take(coords_before);
    if (any) frame_shape(x0, x1, y0, y1);
}

// The parts of the view that stay the same for every picture, in the order a
// user would press the keys. False, with *error, when the --view file cannot
// be used or --amplify auto finds no displacement.
bool set_view(const render_job& job, std::string* error)
{
    if (!job.view_file.empty() && !reread_view_parameters(error)) return false;  // key h
    if (job.lit) apply_key('r');
    std::optional<double> factor = job.amplify;
    if (job.amplify_auto) {
        factor = auto_amplification(coords_before, nodal_displacements, node_count);
        if (*factor <= 0.0) {
            *error = "--amplify auto: no node of " + job.name + " moves";
            return false;
        }
        std::printf("%s\n", auto_amplification_line(*factor).c_str());
    }
    if (factor && post_flag == 1) {
        // As the amplify keys: the deformed mesh is shown and rebuilt.
        amplify_factor = *factor;
        after_flag = 1;
        update_deformed_shape();
    }
    switch (job.meshes) {
    case mesh_choice::start_up: break;
    case mesh_choice::before: after_flag = 0, before_flag = 1; break;
    case mesh_choice::after: after_flag = 1, before_flag = 0; break;
    case mesh_choice::both: after_flag = 1, before_flag = 1, both_chosen = 1; break;
    }
    // An amplified picture frames what it draws; at the viewer's start (no
    // --amplify) it is the viewer's own view, pixel for pixel.
    if (factor) frame_drawn_shapes();
    if (job.ortho) apply_key('p');
    if (job.zoom) {
        if (perspective_flag == 1) {
            pos_z = pos_z0 / *job.zoom;
        } else {
            ortho_left /= *job.zoom;
            ortho_right /= *job.zoom;
            ortho_bottom /= *job.zoom;
            ortho_top /= *job.zoom;
        }
    }
    if (job.rotate) {
        angle_x = (*job.rotate)[0];
        angle_y = (*job.rotate)[1];
        angle_z = (*job.rotate)[2];
    }
    return true;
}

// Whether the viewer needs a key of the mesh window to show what the job
// asks for. Every such key ends by deriving the plain colour of the
// undeformed mesh (finish_key), which the first frame has not done yet: a
// model without a post file shows its undeformed mesh in result colours
// until the first key. A drag (--rotate), the window's size and the console
// (--mode) press none.
bool takes_a_key(const render_job& job, int result)
{
    return result >= 0 || job.highlight_code != 0 || job.meshes != mesh_choice::start_up || job.outline ||
           job.edges != outline_all || job.contours || job.lit || job.axes || job.disp || job.forces ||
           job.ortho || job.amplify || job.amplify_auto || job.zoom || !job.view_file.empty() || job.line;
}

// The legend's note of the amplification drawn, when one was asked for.
std::string amplification_note(const render_job& job)
{
    if (!(job.amplify || job.amplify_auto) || post_flag == 0) return {};
    char note[64];
    std::snprintf(note, sizeof note, "Amplify %.4g", amplify_factor);
    return note;
}

// The colouring of one picture: the result key, the highlight, outlines and markers.
void set_colouring(const render_job& job, int result)
{
    if (result >= 0) apply_key(static_cast<unsigned char>(result_names[result].key));
    if (job.highlight_code != 0) choose_highlight(job.highlight_code, job.highlight_number);
    if (job.outline) solid_flag = 0;
    outline_mode = job.edges;
    contour_flag = job.contours ? 1 : 0;
    if (job.axes) axes_flag = 1;
    if (job.disp) applied_disp_flag = 1;
    if (job.forces) applied_force_flag = 1;
    if (takes_a_key(job, result)) finish_key();
}

bool write_picture(const std::string& path, const canvas& c, std::string* error)
{
    const std::vector<std::uint8_t> png = png_bytes(c.width, c.height, c.rgb.data(), error);
    if (png.empty()) return false;
    return write_file_atomically(
        path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), error);
}

// The w x h pixels at the lower left of a frame `frame_width` pixels wide, top row first.
std::vector<std::uint8_t> frame_corner(const std::vector<std::uint8_t>& frame, int frame_width, int w, int h)
{
    std::vector<std::uint8_t> part(3 * static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::copy_n(frame.data() + 3 * static_cast<std::size_t>(y) * frame_width, 3 * static_cast<std::size_t>(w),
                    part.data() + 3 * static_cast<std::size_t>(y) * w);
    return flip_rows(w, h, part.data());
}

// The plot of the line for the current colouring: lines and curve through
// GL as the line window draws them, the texts in the legend's font.
canvas line_plot_picture(const OffscreenGL& gl, int frame_width, const legend_font& font)
{
    const line_plot p = current_line_plot(line_plot_width, line_plot_height);
    draw_line_plot(p);
    canvas c(p.width, p.height);
    c.rgb = frame_corner(gl.read_rgb(), frame_width, p.width, p.height);
    const float white[3] = {1.0f, 1.0f, 1.0f};
    for (const plot_text& t : p.texts)
        font.draw(c, static_cast<int>(std::lround(t.left())), p.height - static_cast<int>(std::lround(t.baseline)),
                  t.text.c_str(), white);
    return c;
}

std::string line_text(const line_segment& l)
{
    char text[160];
    std::snprintf(text, sizeof text, "--line %.9g,%.9g,%.9g,%.9g", l.x0, l.y0, l.x1, l.y1);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    render_job job;
    std::string error;
    if (!parse_command_line(std::vector<std::string>(argv + 1, argv + argc), job, &error))
        return bad_usage(error);
    if (job.help || job.version) return common_option(job.help ? "--help" : "--version", "qdrender", help_text());
    if (!job.view_file.empty()) {
        std::FILE* f = std::fopen(job.view_file.c_str(), "r");
        if (f == nullptr) return fail(failed, "--view " + job.view_file + ": cannot read it");
        std::fclose(f);
    }

    if (!choose_formats(job, &error)) return fail(failed, error);

    // The frame holds the raster mesh picture and plot, each drawn at its lower
    // left; vector pictures are made without GL.
    const bool picture = !job.output.empty(), plot = !job.plot.empty();
    const bool picture_gl = picture && job.output_format == picture_format::png;
    const bool plot_gl = plot && job.plot_format == picture_format::png;
    const int frame_width = plot_gl ? std::max(picture_gl ? job.width : 1, line_plot_width) : job.width;
    const int frame_height = plot_gl ? std::max(picture_gl ? job.height : 1, line_plot_height) : job.height;
    OffscreenGL gl;
    legend_font font, plot_font;
    legend_layout layout;
    if (picture && job.legend) layout = layout_legend(job.height);
    if (picture_gl || plot_gl) {
        if (!gl.open(&error)) return fail(failed, "no offscreen OpenGL: " + error);
        if (picture_gl && (job.width > gl.max_side() || job.height > gl.max_side()))
            return bad_usage("--size " + std::to_string(job.width) + "x" + std::to_string(job.height) +
                             ": width and height must be 1 to " + std::to_string(gl.max_side()));
        if (picture_gl && job.legend && !font.open(picture_font_path, layout.char_advance, &error))
            return fail(failed, error);
        if (plot_gl && !plot_font.open(picture_font_path, plot_char_advance, &error)) return fail(failed, error);
        if (!gl.make_frame(frame_width, frame_height, &error)) return fail(failed, error);
    }

    console_echo = job.echo ? 1 : 0;
    view_file_writes = 0;
    if (!job.view_file.empty()) view_file_name = job.view_file.c_str();
    console_answers = {job.name, std::to_string(job.mode.value_or(0))};
    std::vector<int> results = job.results;
    if (job.all_results) {
        results.clear();
        for (int i = 0; i < 12; ++i) results.push_back(i);
    }
    if (results.empty()) results.push_back(-1);  // the start-up colouring
    // Only the drawn components' bands are filled: at a million elements the
    // others would be 200 MB of fresh memory nothing reads.
    band_selection bands = 0;
    for (int r : results) bands |= r >= 0 ? 1u << r : code_bands(color_choice);
    open_solver_files_directly();
    load_model(false, bands);
    std::fflush(stdout);
    if (reader_problem_count > 0) return fail(failed, job.name + " could not be read (see above); no picture written");
    if (!check_against_model(job, &error)) return bad_usage(error);
    console_answers.clear();
    // The viewer's line, which the echo (--echo) has printed already.
    if (post_flag == 0 && console_echo == 0) say_no_post_file(post_file_name(job));

    if (!set_view(job, &error)) return fail(failed, error + "; no picture written");

    if (job.line) {
        // As key L and two clicks would set it, on the mesh the view shows.
        line_ends = *job.line;
        line_points = job.points.value_or(line_points);
        line_stage = line_set;
        line_generation = model_generation;
        if (!line_meets_mesh(current_line_samples()))
            return fail(failed, line_text(*job.line) + ": the line does not cross the " +
                                    (line_samples_deformed() ? "deformed" : "undeformed") + " mesh of " + job.name +
                                    "; no file written");
        if (!job.csv.empty() && !write_line_csv(job.csv, &error))
            return fail(failed, "cannot write " + job.csv + ": " + error);
    }
    if (!picture && !plot) return 0;

    if (picture_gl || plot_gl) {
        set_mesh_gl_state();
        build_display_lists();
        // The axes list draws with the line width the frame before left, which in
        // the viewer is always the mesh's 2 (the axes are off in its first frame).
        glLineWidth(2.0f);
    } else if (post_flag == 1) {
        set_force_tails(coords_after);  // as the display lists leave them
    }
    for (int r : results) {
        set_colouring(job, r);
        if (picture && !picture_gl) {
            const std::string path = job.all_results ? output_for_result(job.output, result_names[r].name,
                                                                         format_extension(job.output_format))
                                                     : job.output;
            mesh_width = job.width, mesh_height = job.height;
            vector_scene scene;
            add_mesh_frame(scene, mesh_view_matrices(job.width, job.height));
            if (job.legend) {
                panel_refresh();
                scene.width += layout.width;
                add_legend(scene, job.width, layout);
            }
            if (!write_vector_picture(scene, job.output_format, path, &error))
                return fail(failed, "cannot write " + path + ": " + error);
        }
        if (plot && !plot_gl) {
            const std::string path = job.all_results ? output_for_result(job.plot, result_names[r].name,
                                                                         format_extension(job.plot_format))
                                                     : job.plot;
            const vector_scene scene = line_plot_scene(current_line_plot(line_plot_width, line_plot_height));
            if (!write_vector_picture(scene, job.plot_format, path, &error))
                return fail(failed, "cannot write " + path + ": " + error);
        }
        if (picture_gl) {
            mesh_reshape(job.width, job.height);
            draw_mesh_frame();
            const std::vector<std::uint8_t> frame = frame_corner(gl.read_rgb(), frame_width, job.width, job.height);
            canvas shot(job.width + (job.legend ? layout.width : 0), job.height);
            for (int y = 0; y < job.height; ++y)
                std::copy_n(frame.data() + 3 * static_cast<std::size_t>(y) * job.width, 3 * job.width, shot.at(0, y));
            if (job.legend) {
                panel_refresh();
                draw_legend(shot, job.width, layout, font, amplification_note(job));
            }
            const std::string path = job.all_results ? output_for_result(job.output, result_names[r].name) : job.output;
            if (!write_picture(path, shot, &error)) return fail(failed, "cannot write " + path + ": " + error);
        }
        if (plot_gl) {
            const std::string path = job.all_results ? output_for_result(job.plot, result_names[r].name) : job.plot;
            if (!write_picture(path, line_plot_picture(gl, frame_width, plot_font), &error))
                return fail(failed, "cannot write " + path + ": " + error);
        }
    }
    std::fflush(stdout);
    return 0;
}
