/*
 * Turns a mesh with its result steps into one input file holding the undeformed mesh and one post
 * file per converted step. The surface, the choice of steps, the arrays and the output names are
 * all checked before a file is added to the output set. The cells are then cut into quads once,
 * and every step reuses that connectivity, the node numbering and the array picks made on the
 * first chosen step. The files are left uncommitted for the caller, and the summary is put
 * together last from the same data.
 */
#include "import/import_convert.h"

#include <cstdio>
#include <vector>

#include "import/field_map.h"
#include "import/mesh_check.h"
#include "import/quad_cut.h"
#include "model/cores.h"
#include "model/step_title.h"

namespace {

std::string number(double v)
{
    // Nine significant digits hide rounding noise, so 0.30000000000000004 prints as 0.3; the
    // longest such text fits easily in the buffer.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

std::string plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The step's place in the file's series, from 1. A mesh may hold only part of the series, so a
// number set on the step wins; without one, the step at index 0 is step 1.
int step_number(const ImportMesh& mesh, std::size_t k)
{
    return mesh.steps[k].number > 0 ? mesh.steps[k].number : static_cast<int>(k) + 1;
}

// The length of the whole series when the mesh gives it, which can be more than the steps it
// holds; otherwise the count of those held.
int series_length(const ImportMesh& mesh)
{
    return mesh.series_steps > 0 ? mesh.series_steps : static_cast<int>(mesh.steps.size());
}

// The steps to convert, in order. False with *error set.
bool chosen_steps(const ImportMesh& mesh, const ImportOptions& options, std::vector<const ImportStep*>* steps,
                  std::string* error)
{
    // The pointers handed back point into mesh.steps, so the mesh must outlive them unchanged.
    const int series = series_length(mesh);
    if (mesh.steps.empty() || series < 1) {
        *error = mesh.source + ": expected at least one step of results, found none";
        return false;
    }
    // Checked even with all_steps, although the step number then plays no part in the choice
    // below.
    if (options.step > series) {
        *error = mesh.source + ": expected a step from 1 to " + std::to_string(series) + " (--step), found --step " +
                 std::to_string(options.step) + (series == 1 ? " (the file holds one step)" : "");
        return false;
    }
    if (options.all_steps && series > import_max_steps) {
        *error = mesh.source + ": expected at most " + std::to_string(import_max_steps) + " steps for --all-steps, found " +
                 std::to_string(series) + " (convert them one by one with --step K)";
        return false;
    }
    // Without a step number the last of the series is taken: in a series of 5, options.step 0
    // means step 5.
    const int wanted = options.step > 0 ? options.step : series;
    for (std::size_t k = 0; k < mesh.steps.size(); ++k)
        if (options.all_steps || step_number(mesh, k) == wanted) steps->push_back(&mesh.steps[k]);
    // With all_steps the mesh must hold the whole series: 4 steps held of a series of 5 is an
    // error, not a shorter conversion.
    if (steps->empty() || (options.all_steps && static_cast<int>(steps->size()) != series)) {
        *error = mesh.source + ": expected the results of step " + std::to_string(wanted) + ", found none";
        return false;
    }
    return true;
}

// Gives for instance "step 3 of 10, time 0.5 (label)"; the time and the label appear only when the
// step has them.
std::string step_words(const ImportStep& s, int number_of, int series)
{
    std::string w = "step " + std::to_string(number_of) + " of " + std::to_string(series);
    if (s.has_time) w += ", time " + number(s.time);
    if (!s.label.empty()) w += " (" + s.label + ")";
    return w;
}

// A post file's title: the source, what the file calls the step, and its
// place in the series in the form the viewer names steps by.
std::string step_title(const std::string& source_name, const ImportStep& s, int number_of, int series)
{
    return source_name + (s.label.empty() ? "" : " (" + s.label + ")") + ": " +
           step_title_end(s.has_time ? step_kind::time : step_kind::plain, number_of, series, s.time);
}

// The lines that say what the viewer's mesh was made from.
std::string mesh_lines(const ImportMesh& mesh, const SurfaceMesh& s, const QuadCut& cut, const std::string& p)
{
    // Nodes count from 0, the file's points first and the added ones after them: 9 points and 4
    // added nodes read as "nodes 0 to 8" and "nodes 9 to 12".
    const std::size_t added = cut.added_element.size(), surface = s.kind.size();
    std::string out = p + mesh.source + " (" + mesh.format + "): " + plural(s.points, "point", "points") +
                      " (nodes 0 to " + std::to_string(s.points - 1) + ")";
    if (added > 0)
        out += " and " + std::to_string(added) + " added inside cells (nodes " + std::to_string(s.points) + " to " +
               std::to_string(s.points + added - 1) + ")";
    out += ", " + plural(surface, "surface cell", "surface cells") + " as " +
           plural(cut.source.size(), "viewer element", "viewer elements") + "\n";
    // Indexed by the value of CellKind, as per_kind is, so the rows must keep the order of that
    // enum, and a new kind needs a row here.
    static const char* const how[] = {
        "each a quad with its last node repeated",
        "each cut into 3 quads through its midside nodes and a node added inside, valued by the cell's shape functions",
        "each a quad",
        "each cut into 4 quads through its midside nodes and a node added inside, valued by the cell's shape functions",
        "each cut into 4 quads through its midside nodes and its centre node",
    };
    for (std::size_t k = 0; k < s.per_kind.size(); ++k)
        if (s.per_kind[k] > 0)
            out += p + std::to_string(s.per_kind[k]) + " " + cell_kind_name(static_cast<CellKind>(k)) +
                   (s.per_kind[k] == 1 ? " cell: " : " cells: ") + how[k] + "\n";
    if (s.reversed > 0)
        out += p + plural(s.reversed, "cell", "cells") + " listed clockwise taken the other way round (the viewer's "
               "quads run counter-clockwise)\n";
    if (s.lines > 0 || s.vertices > 0)
        out += p + "left out: " + plural(s.lines, "line cell", "line cells") + " and " +
               plural(s.vertices, "point cell", "point cells") + " (boundary facets and marks; the viewer shows the surface)\n";
    // Only a plane away from z = 0 is worth a line, since dropping a zero z loses nothing.
    if (s.z != 0) out += p + "the mesh lies in the plane z = " + number(s.z) + ": z is dropped\n";
    return out;
}

}  // namespace

bool convert_import(const ImportMesh& mesh, const ImportOptions& options, const std::string& output,
                    const std::string& program, OutputSet* files, std::string* summary, std::string* error)
{
    SurfaceMesh surface;
    if (!gather_surface(mesh, &surface, error)) return false;
    std::vector<const ImportStep*> steps;
    if (!chosen_steps(mesh, options, &steps, error)) return false;
    std::array<FieldPick, 3> picks;
    // The picks are made on the first chosen step and serve all the others, for which map_fields
    // finds the arrays by name and layout.
    if (!pick_fields(mesh, *steps.front(), options, &picks, error)) return false;

    QuadCut cut;
    cut_cells(surface_cells(surface), surface.points, 1 << 16, &cut);
    // Added nodes are numbered straight after the file's points, the order that the coordinates
    // and the nodal results share.
    const std::size_t n = surface.points + cut.added_element.size();
    std::vector<double> coords = surface.coords;
    // Makes room for x and y of the added nodes, zero until the next call fills them from the
    // cells: 9 points and 4 added nodes make 26 values.
    coords.resize(2 * n);
    interpolate_added_nodes(surface_cells(surface), cut, surface.points, coords.data(), 2, 2);

    const int series = series_length(mesh);
    QdCounts counts;
    counts.elements = static_cast<int>(cut.source.size());
    counts.nodes = static_cast<int>(n);
    counts.materials = 1;
    // Zero marks a conversion of one step, whose post file also gets number 0 below; with
    // all_steps it is the number of post files.
    counts.modes = options.all_steps ? static_cast<int>(steps.size()) : 0;
    counts.theory = 1;
    // The mesh brings no material data, so one material of zeros is written, and each element
    // refers to it by index 0.
    const std::vector<double> props = {0.0, 0.0, 0.0};
    const std::vector<int> material(cut.source.size(), 0);
    // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole name is kept.
    const std::string source_name = mesh.source.substr(mesh.source.rfind('/') + 1);

    // No file of the run may be the file read.
    std::vector<std::string> names = {output};
    // names[0] is the input file and names[m + 1] the post file of steps[m], an offset that the
    // loop below relies on. Post files are numbered by their place in the conversion, from 1, not
    // by the step's own number.
    for (std::size_t m = 0; m < steps.size(); ++m) names.push_back(post_file_name(output, options.all_steps ? static_cast<int>(m) + 1 : 0));
    for (const std::string& name : names)
        if (name == mesh.source) {
            *error = mesh.source + ": expected an output name other than the file read, found " + name +
                     " (give one with -o NAME)";
            return false;
        }

    FileWriter& input = files->add(output);
    write_mesh_sections(input, mesh.format + " " + source_name + ": the mesh (no supports or loads in the file)", counts,
                        props, cut.connectivity, material, coords, qd_headers::coordinates);
    // These sections are written with empty lists, as the mesh carries no supports or loads.
    write_value_list(input, qd_headers::prescribed_x, {}, {}, 1);
    write_value_list(input, qd_headers::prescribed_y, {}, {}, 1);
    write_value_list(input, qd_headers::forces, {}, {}, 2);
    write_value_list(input, qd_headers::stresses, {}, {}, 3);
    input.finish();

    // Declared outside the loop so that their memory serves each step in turn.
    NodalResults r;
    std::vector<double> deformed(2 * n);
    std::string step_lines;
    for (std::size_t m = 0; m < steps.size(); ++m) {
        const ImportStep& step = *steps[m];
        // The pointer difference recovers the step's index in mesh.steps, which m is not when one
        // step was picked: with the fifth step alone, m is 0 but the index is 4, so an unnumbered
        // step is called 5.
        const int k = step_number(mesh, static_cast<std::size_t>(&step - mesh.steps.data()));
        // Files of earlier steps are already in the set at this point, so after a false return the
        // caller must not commit it.
        if (!map_fields(mesh, surface, cut, step, picks, &r, error)) return false;
        // Each value depends on its own index alone, so the parts can run in any order. Both
        // arrays hold x and y per node, which lets one index serve them.
        for_parts(2 * n, 1 << 16, [&](std::size_t first, std::size_t last) {
            for (std::size_t c = first; c < last; ++c) deformed[c] = coords[c] + r.displacement[c];
        });
        const std::string name = names[m + 1];
        FileWriter& post = files->add(name);
        write_mesh_sections(post, step_title(source_name, step, k, series), counts, props, cut.connectivity,
                            material, deformed, qd_headers::deformed);
        write_node_result_section(post, qd_headers::displacement_x, n, r.displacement.data(), 2, 0, 1);
        write_node_result_section(post, qd_headers::displacement_y, n, r.displacement.data(), 2, 1, 1);
        write_value_list(post, qd_headers::forces, {}, {}, 2);
        write_node_result_section(post, qd_headers::stresses, n, r.stress.data(), 5, 0, 3);
        write_node_result_section(post, qd_headers::principal_stresses, n, r.stress.data(), 5, 3, 2);
        write_node_result_section(post, qd_headers::strains, n, r.strain.data(), 5, 0, 3);
        write_node_result_section(post, qd_headers::principal_strains, n, r.strain.data(), 5, 3, 2);
        if (!post.finish()) break;  // the first failed write ends the run; commit_all reports it
        if (steps.size() > 1) step_lines += program + ": " + name + ": " + step_words(step, k, series) + "\n";
    }

    const std::string p = program + ": ";
    std::string s = mesh_lines(mesh, surface, cut, p);
    for (const std::string& note : mesh.notes) s += p + note + "\n";
    // Must keep the order of `picks`, since the two are paired by index.
    const FieldRole roles[3] = {FieldRole::displacement, FieldRole::stress, FieldRole::strain};
    for (int k = 0; k < 3; ++k) s += p + describe_pick(roles[k], picks[static_cast<std::size_t>(k)]) + "\n";
    std::string unused;
    // A pick points into the first chosen step's arrays, so comparing addresses tells whether an
    // array was used, even where two share a name. Arrays found only in later steps are not
    // listed.
    for (const DataArray& a : steps.front()->arrays) {
        bool used = false;
        for (const FieldPick& pick : picks) used = used || pick.array == &a;
        if (!used) unused += (unused.empty() ? "" : ", ") + a.name;
    }
    if (!unused.empty()) s += p + "arrays left out: " + unused + "\n";
    s += p + "principal stresses and strains computed from the tensors' xx, yy, xy\n";
    s += p + "supports and loads are not in these files: the input file lists none; one material 0 with modulus, "
             "Poisson's ratio and density 0; plane theory 1 (plane stress)\n";
    s += step_lines;
    const ImportStep& last = *steps.back();
    // A single step has its words in this closing line; for several, step_lines has already given
    // one line per post file.
    if (steps.size() == 1)
        s += p + step_words(last, step_number(mesh, static_cast<std::size_t>(&last - mesh.steps.data())), series) +
             ": wrote " + output + " and " + names[1] + "\n";
    else
        s += p + plural(steps.size(), "step", "steps") + ": wrote " + output + " and " + names[1] + " to " +
             names.back() + " (give teldra " + output + " and the step's number when it asks for the mode)\n";
    *summary = s;
    // Also reached after a failed write has ended the loop, so the caller must see commit_all
    // succeed before it relies on the summary.
    return true;
}
