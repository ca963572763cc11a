// Writes plate models: the mesh and loads, the closed-form results, and the
// text of the input and post files.
#include "tools/qdgen.h"

#include "model/qd_writer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <utility>

namespace {

// Builds the plate and its exact results in memory, then writes them as viewer files or as a
// CalculiX deck with its result file. build_plate supplies mesh, supports and loads, plate_results
// evaluates one of three closed-form fields at each node, and both number nodes through node_of,
// which is what lets their arrays be combined by index. Those two functions check nothing, so
// check_plate_spec has to pass first, as both writers see to. The writers fill an OutputSet and
// take their own result from its commit_all.
constexpr int max_modes = 999;

// Nodes run along x first, then up: with nx = 10 a row holds 11 nodes, so node (2, 1) is 1 * 11 +
// 2 = 13.
int node_of(const PlateSpec& spec, int i, int j) { return j * (spec.nx + 1) + i; }

// x, y of node (i, j); computed from the corner and the fraction so that the
// far edges land exactly on x0 + length and y0 + height.
double node_x(const PlateSpec& spec, int i) { return spec.x0 + spec.length * i / spec.nx; }
double node_y(const PlateSpec& spec, int j) { return spec.y0 + spec.height * j / spec.ny; }

// Constants of the closed-form solution, filled by material_of from the spec so that the fields,
// the edge traction and the stresses use the same values.
struct Material {
    double E, nu, G, I, c, P, L;
};

Material material_of(const PlateSpec& spec)
{
    Material m;
    m.E = spec.youngs;
    m.nu = spec.poisson;
    // Isotropic shear modulus; with the default modulus 200000 and ratio 0.3 it is 200000 / 2.6,
    // about 76923.
    m.G = spec.youngs / (2.0 * (1.0 + spec.poisson));
    m.c = 0.5 * spec.height;
    // Second moment of a section of unit thickness and height 2c. The default height 5 gives c =
    // 2.5 and I = 2 * 15.625 / 3, about 10.417.
    m.I = 2.0 * m.c * m.c * m.c / 3.0;
    m.P = spec.load;
    m.L = spec.length;
    return m;
}

// Shear traction on the loaded edge at distance eta from the mid-line.
double end_traction(const Material& m, double eta) { return -m.P * (m.c * m.c - eta * eta) / (2.0 * m.I); }

// Static cantilever at (s, eta): displacement u, v and strain xx, yy, engineering xy.
void static_field(const Material& m, double s, double eta, double out[5])
{
    const double E = m.E, G = m.G, I = m.I, P = m.P, L = m.L, nu = m.nu, c = m.c;
    const double e3 = eta * eta * eta;
    // The terms without s are not zero at s = 0 unless eta is 0: the clamped edge warps there, and
    // build_plate prescribes these values for it.
    out[0] = P * (L * s - 0.5 * s * s) * eta / (E * I) - nu * P * e3 / (6.0 * E * I) + P * e3 / (6.0 * G * I) -
             P * c * c * eta / (2.0 * G * I);
    out[1] = -nu * P * (L - s) * eta * eta / (2.0 * E * I) - P * (0.5 * L * s * s - s * s * s / 6.0) / (E * I);
    // Bending stress, largest at the clamped edge and zero at the loaded one. For the default
    // plate at s = 0, eta = 2.5 it is 1000 * 10 * 2.5 / 10.417 = 2400, which gives a strain xx of
    // 0.012.
    const double sxx = P * (L - s) * eta / I;
    out[2] = sxx / E;
    out[3] = -nu * sxx / E;
    out[4] = -P * (c * c - eta * eta) / (2.0 * I) / G;
}

// The stretch growing along the plate at s: displacement u, v and strain xx, yy, xy.
void linear_xx_field(const PlateSpec& spec, double s, double out[5])
{
    // Scaled by the length so that the strain reaches 0.001 at the right edge for any plate; with
    // length 10 the displacement there is 0.5 * 0.0001 * 100 = 0.005.
    const double g = 0.001 / spec.length;
    out[0] = 0.5 * g * s * s;
    out[1] = out[3] = out[4] = 0.0;
    out[2] = g * s;
}

// Mode k shape at (s, eta): displacement u, v and strain xx, yy, engineering xy.
void mode_field(const PlateSpec& spec, int k, double s, double eta, double out[5])
{
    const double A = 0.02 * spec.length;
    // An odd number of quarter waves over the length. At s = length the cosine is therefore zero,
    // and the end deflection equals A in each mode; at s = 0 both deflection and slope vanish, as
    // a clamped edge demands.
    const double w = (2 * k - 1) * std::numbers::pi / (2.0 * spec.length);
    const double slope = A * w * std::sin(w * s), curvature = A * w * w * std::cos(w * s);
    out[0] = -eta * slope;
    out[1] = A * (1.0 - std::cos(w * s));
    out[2] = -eta * curvature;
    // v does not depend on eta, so strain yy is zero; du/dy = -slope cancels dv/dx = slope, so the
    // shear strain is zero too.
    out[3] = 0.0;
    out[4] = 0.0;
}

std::string default_title(const PlateSpec& spec)
{
    char buf[200];
    // With the default spec this reads "cantilever plate 10 x 5 elements, 10 x 5, end load 1000".
    // snprintf cuts the text at the buffer size rather than writing past it.
    std::snprintf(buf, sizeof buf, "cantilever plate %d x %d elements, %g x %g, end load %g", spec.nx, spec.ny,
                  spec.length, spec.height, spec.load);
    return buf;
}

// Sections 1 to 5 (title, counts, materials, connectivity, coordinates).
void write_mesh(FileWriter& f, const PlateSpec& spec, const PlateModel& model, const std::vector<double>& coords,
                const char* coordinate_header)
{
    QdCounts counts;
    counts.elements = model.element_count;
    counts.nodes = model.node_count;
    counts.materials = model.material_count;
    // header_modes changes only the count written in the headers; the number of mode files still
    // follows spec.modes.
    counts.modes = spec.header_modes ? *spec.header_modes : spec.modes;
    counts.theory = spec.theory;
    write_title_and_counts(f, spec.title.empty() ? default_title(spec) : spec.title, counts);
    write_materials(f, model.materials);
    write_connectivity(f, model.connectivity, model.element_material);
    write_coordinates(f, coordinate_header, coords);
}

void write_forces(FileWriter& f, const PlateModel& model, bool with_loads)
{
    // Mode shapes carry no end load, so their files pass an empty node list; the static post file
    // and the input file pass the nodes of the right edge.
    write_value_list(f, qd_headers::forces, with_loads ? model.load_nodes : std::vector<int>{}, model.load_forces, 2);
}

void write_input_file(FileWriter& f, const PlateSpec& spec, const PlateModel& model, const PlateResults* stresses)
{
    write_mesh(f, spec, model, model.coords, qd_headers::coordinates);
    write_value_list(f, qd_headers::prescribed_x, model.clamped_nodes, model.prescribed_x, 1);
    write_value_list(f, qd_headers::prescribed_y, model.clamped_nodes, model.prescribed_y, 1);
    write_forces(f, model, true);
    // Results hold five stress values per node; the 5, 0, 3 picks the first three of them (xx, yy,
    // xy) and leaves out the principal values. A null pointer still writes the section, with
    // nothing in it.
    if (stresses)
        write_node_results(f, qd_headers::stresses, static_cast<std::size_t>(model.node_count),
                           stresses->stress.data(), 5, 0, 3);
    else
        write_value_list(f, qd_headers::stresses, {}, {}, 3);
}

void write_post_file(FileWriter& f, const PlateSpec& spec, const PlateModel& model, const PlateResults& results,
                     bool with_loads)
{
    // The post file's coordinates are the moved ones. Coordinates and displacements are both
    // stored as x, y per node in node order, so they can be added element by element; the model
    // itself stays undeformed for the next file.
    std::vector<double> deformed(model.coords);
    for (size_t k = 0; k < deformed.size(); ++k) deformed[k] += results.displacement[k];
    const std::size_t nodes = static_cast<std::size_t>(model.node_count);
    write_mesh(f, spec, model, deformed, qd_headers::deformed);
    // The same array serves both calls: two values per node, starting at 0 for x and at 1 for y,
    // one value taken each time.
    write_node_results(f, qd_headers::displacement_x, nodes, results.displacement.data(), 2, 0, 1);
    write_node_results(f, qd_headers::displacement_y, nodes, results.displacement.data(), 2, 1, 1);
    write_forces(f, model, with_loads);
    write_post_results(f, nodes, results.stress, results.strain);
}

}  // namespace

// Reports the first problem found. It must pass before build_plate or plate_results is called,
// because these divide by the element counts, the length and the material constants without
// testing them.
std::string check_plate_spec(const PlateSpec& spec)
{
    if (spec.nx < 1 || spec.ny < 1) return "the plate needs at least 1 x 1 elements";
    if (static_cast<long long>(spec.nx + 1) * (spec.ny + 1) > 100000000LL)
        return "the plate is too large (more than 100000000 nodes)";
    // Written as !(x > 0) and not as x <= 0 because a NaN fails each comparison: the negated form
    // refuses it, the other would let it through.
    if (!(spec.length > 0.0) || !(spec.height > 0.0) || !std::isfinite(spec.length) || !std::isfinite(spec.height))
        return "length and height must be positive";
    if (!std::isfinite(spec.x0) || !std::isfinite(spec.y0) || !std::isfinite(spec.load))
        return "corner and load must be finite numbers";
    if (spec.materials < 1) return "at least one material is needed";
    if (spec.modes < 0 || spec.modes > max_modes) return "the mode count must be between 0 and 999";
    if (!(spec.youngs > 0.0) || !std::isfinite(spec.youngs)) return "Young's modulus must be positive";
    // The open range keeps 1 + nu and 1 - nu * nu above zero, the divisors of the shear modulus
    // and of the mode stresses. NaN and the infinities fail the test as well, so no isfinite is
    // needed.
    if (!(spec.poisson > -1.0 && spec.poisson < 0.5)) return "Poisson's ratio must lie between -1 and 0.5";
    // The CalculiX deck puts the title after "** " on a comment line; a line break inside it would
    // make the rest of the title a line of the deck's own.
    if (spec.title.find('\n') != std::string::npos) return "the title must be one line";
    return {};
}

PlateModel build_plate(const PlateSpec& spec)
{
    PlateModel model;
    const int nx = spec.nx, ny = spec.ny;
    model.element_count = nx * ny;
    model.node_count = (nx + 1) * (ny + 1);
    model.material_count = spec.materials;
    for (int m = 0; m < spec.materials; ++m) {
        model.materials.push_back(spec.youngs);
        model.materials.push_back(spec.poisson);
        // Only the density tells the materials apart: 7.85, 8.85, 9.85 and so on by default.
        model.materials.push_back(spec.density + m);
    }
    model.connectivity.resize(4 * static_cast<size_t>(model.element_count));
    model.element_material.resize(model.element_count);
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            // With nx = 10, element (2, 1) has index 12 and the corners 13, 14, 25, 24. The index
            // is formed as size_t because it is multiplied by 4 for the connectivity.
            const size_t e = static_cast<size_t>(j) * nx + i;
            model.connectivity[4 * e] = node_of(spec, i, j);
            model.connectivity[4 * e + 1] = node_of(spec, i + 1, j);
            model.connectivity[4 * e + 2] = node_of(spec, i + 1, j + 1);
            model.connectivity[4 * e + 3] = node_of(spec, i, j + 1);
            // Integer division cuts the columns into bands: 10 columns and 3 materials give
            // columns 0 to 3 material 0, 4 to 6 material 1 and 7 to 9 material 2. The product is
            // taken in long long so that it cannot overflow int.
            model.element_material[e] = static_cast<int>(static_cast<long long>(i) * spec.materials / nx);
        }
    }
    model.coords.resize(2 * static_cast<size_t>(model.node_count));
    for (int j = 0; j <= ny; ++j) {
        const double y = node_y(spec, j);
        for (int i = 0; i <= nx; ++i) {
            const size_t n = node_of(spec, i, j);
            model.coords[2 * n] = node_x(spec, i);
            model.coords[2 * n + 1] = y;
        }
    }
    // Adding 0.0 turns a negative zero into a plain one and leaves other values alone, so no "-0"
    // reaches the files. The same step is applied to the supports, the loads and the results.
    for (double& v : model.coords) v += 0.0;

    const Material mat = material_of(spec);
    const double mid = spec.y0 + 0.5 * spec.height;
    for (int j = 0; j <= ny; ++j) {
        double field[5];
        // The supports prescribe the exact solution on the edge, not plain zeros, so that the
        // supports agree with the written displacements. On the default plate the top corner gets
        // about -0.006875 in x and -0.0045 in y, while the point at mid-height gets zero.
        static_field(mat, 0.0, node_y(spec, j) - mid, field);
        if (spec.linear_xx) field[0] = field[1] = 0.0;  // the stretch does not move the left edge
        model.clamped_nodes.push_back(node_of(spec, 0, j));
        model.prescribed_x.push_back(field[0] + 0.0);
        model.prescribed_y.push_back(field[1] + 0.0);
    }
    // Consistent nodal loads of the parabolic traction: Simpson's rule is
    // exact for a linear shape function times a parabola.
    model.load_forces.assign(2 * static_cast<size_t>(ny + 1), 0.0);
    // Each element side on the right edge adds its share to its two end nodes, so an inner node
    // collects from the side below and the side above; hence the += on an array that starts at
    // zero.
    for (int j = 0; j < ny; ++j) {
        const double a = node_y(spec, j) - mid, b = node_y(spec, j + 1) - mid;
        const double h = b - a;
        const double ta = end_traction(mat, a), tm = end_traction(mat, 0.5 * (a + b)), tb = end_traction(mat, b);
        // Simpson's weights 1, 4, 1 times the lower node's shape function 1, 1/2, 0 leave ta + 2
        // tm; the upper node mirrors this. With one element over the default height, ta and tb are
        // 0 and tm is -300, so each node gets 5 / 6 * -600 = -500, together -1000, the negative of
        // the load.
        model.load_forces[2 * j + 1] += h / 6.0 * (ta + 2.0 * tm);
        model.load_forces[2 * (j + 1) + 1] += h / 6.0 * (2.0 * tm + tb);
    }
    for (double& v : model.load_forces) v += 0.0;
    // Pushed from the bottom up, so entry j belongs to the force pair at 2 * j.
    for (int j = 0; j <= ny; ++j) model.load_nodes.push_back(node_of(spec, nx, j));
    return model;
}

PlateResults plate_results(const PlateSpec& spec, int mode)
{
    PlateResults r;
    const size_t nodes = static_cast<size_t>(spec.nx + 1) * (spec.ny + 1);
    r.displacement.resize(2 * nodes);
    r.stress.resize(5 * nodes);
    r.strain.resize(5 * nodes);
    const Material mat = material_of(spec);
    const double mid = spec.y0 + 0.5 * spec.height;
    const double E = spec.youngs, nu = spec.poisson, G = mat.G;
    for (int j = 0; j <= spec.ny; ++j) {
        const double eta = node_y(spec, j) - mid;
        for (int i = 0; i <= spec.nx; ++i) {
            // Measured back from the node's written coordinate, so the fields are evaluated where
            // the node really is, wherever the plate's corner lies.
            const double s = node_x(spec, i) - spec.x0;
            double f[5];
            if (mode == 0 && spec.linear_xx)
                linear_xx_field(spec, s, f);
            else if (mode == 0)
                static_field(mat, s, eta, f);
            else
                mode_field(spec, mode, s, eta, f);
            const size_t n = node_of(spec, i, j);
            r.displacement[2 * n] = f[0];
            r.displacement[2 * n + 1] = f[1];
            double* strain = &r.strain[5 * n];
            double* stress = &r.stress[5 * n];
            strain[0] = f[2];
            strain[1] = f[3];
            strain[2] = f[4];
            // principal_values is given the tensor shear, which is half the engineering shear in
            // f[4]; passing f[4] whole would give wrong principal strains. A pure shear of 0.004
            // has the principal strains 0.002 and -0.002. The stress call below needs no such
            // factor.
            principal_values(f[2], f[3], 0.5 * f[4], strain[3], strain[4]);
            if (mode == 0 && spec.linear_xx) {
                // Hooke's law along one axis, matching a field whose other stresses are zero by
                // definition; by default the stress at the right edge is 200000 * 0.001 = 200.
                stress[0] = E * f[2];
                stress[1] = stress[2] = 0.0;
            } else if (mode == 0) {
                // Exact stresses of the solution (syy is zero by construction).
                stress[0] = mat.P * (mat.L - s) * eta / mat.I;
                stress[1] = 0.0;
                stress[2] = -mat.P * (mat.c * mat.c - eta * eta) / (2.0 * mat.I);
            } else {
                // Plane-stress law for the mode shapes. Their strain yy is zero but their stress
                // yy is not: it is nu times stress xx, 0.3 of it by default.
                const double k = E / (1.0 - nu * nu);
                stress[0] = k * (f[2] + nu * f[3]);
                stress[1] = k * (f[3] + nu * f[2]);
                stress[2] = G * f[4];
            }
            principal_values(stress[0], stress[1], stress[2], stress[3], stress[4]);
        }
    }
    // Zero results are written as "0"; keep the values the same (no -0).
    for (auto* values : {&r.displacement, &r.stress, &r.strain})
        for (double& v : *values) v += 0.0;
    return r;
}

std::string plate_post_name(const std::string& input_name, int mode) { return post_file_name(input_name, mode); }

bool write_plate_model(const PlateSpec& spec, const std::string& input_name, std::string* error)
{
    // Nothing is built or added to the output before the description and the name have passed.
    const std::string problem = check_plate_spec(spec);
    if (!problem.empty()) {
        if (error) *error = problem;
        return false;
    }
    if (input_name.empty()) {
        if (error) *error = "no file name given";
        return false;
    }
    const PlateModel model = build_plate(spec);
    // Needed for the static post file and, with input_stresses, for the stress list of the input
    // file, so it is computed once for both.
    const PlateResults statics = plate_results(spec, 0);
    OutputSet files;
    if (spec.write_input) write_input_file(files.add(input_name), spec, model, spec.input_stresses ? &statics : nullptr);
    if (spec.write_post) {
        write_post_file(files.add(plate_post_name(input_name, 0)), spec, model, statics, true);
        // Each mode's results are a temporary that is gone once its file has been written, so the
        // arrays of several modes are never held together.
        for (int k = 1; k <= spec.modes; ++k)
            write_post_file(files.add(plate_post_name(input_name, k)), spec, model, plate_results(spec, k), false);
    }
    return files.commit_all(error);
}

namespace {

// One E12.5 field as CalculiX writes it ("-1.23457E-03").
void frd_value(FileWriter& f, double v)
{
    char buf[32];
    // Sign, digit, point, five decimals and a signed two-digit exponent fill exactly 12
    // characters. Fields follow one another without a separator, so the width must not change.
    std::snprintf(buf, sizeof buf, "%12.5E", v + 0.0);
    f.text(buf);
}

void frd_id(FileWriter& f, long long id)
{
    char buf[32];
    // The id is right-aligned in ten columns after the record mark, so the values that follow
    // begin in a fixed column.
    std::snprintf(buf, sizeof buf, " -1%10lld", id);
    f.text(buf);
}

// Records of x, y (2 per node) and a zero z of the used nodes, then the end of the block.
void frd_plane_vectors(FileWriter& f, const std::vector<double>& xy, const std::vector<char>& used)
{
    // Serves both the coordinates and the displacements. A skipped node does not shift the ids of
    // those after it: they stay index + 1, so they agree with the deck and the element records.
    for (std::size_t k = 0; k < xy.size() / 2; ++k) {
        if (!used[k]) continue;
        frd_id(f, static_cast<long long>(k + 1));
        frd_value(f, xy[2 * k]);
        frd_value(f, xy[2 * k + 1]);
        frd_value(f, 0.0);
        f.ch('\n');
    }
    f.text(" -3\n");
}

// nodes has to equal the number of records the caller writes next, which is the count of used
// nodes and not the size of the arrays.
void frd_result_header(FileWriter& f, const char* name, int components, const char* const* labels, std::size_t nodes)
{
    char buf[120];
    f.text("    1PSTEP                         1           1           1\n");
    std::snprintf(buf, sizeof buf, "  100CL  101 1.000000000%12zu                     0    1           1\n", nodes);
    f.text(buf);
    std::snprintf(buf, sizeof buf, " -4  %-8s%4d    1\n", name, components);
    f.text(buf);
    for (int c = 0; c < components; ++c) {
        std::snprintf(buf, sizeof buf, " -5  %-8s    1    2    %d    0%s\n", labels[c], c + 1,
                      std::strcmp(labels[c], "ALL") == 0 ? "    1ALL" : "");
        f.text(buf);
    }
}

}  // namespace

bool write_plate_ccx_job(const PlateSpec& spec, const std::string& job, std::string* error, int element_nodes)
{
    std::string problem = check_plate_spec(spec);
    if (problem.empty() && element_nodes != 4 && element_nodes != 8) problem = "element_nodes must be 4 or 8";
    if (!problem.empty()) {
        if (error) *error = problem;
        return false;
    }
    // An 8-node element spans two by two elements of a plate twice as fine;
    // the node in the middle of each is used by none and left out.
    const bool quadratic = element_nodes == 8;
    // From here on fine describes the nodes and spec the elements; for 4-node elements the two are
    // the same. Node numbers have to be formed with fine, whose rows are longer in the 8-node
    // case.
    PlateSpec fine = spec;
    if (quadratic) fine.nx *= 2, fine.ny *= 2;
    const PlateModel model = build_plate(fine);
    const PlateResults r = plate_results(fine, 0);
    const std::size_t n = static_cast<std::size_t>(model.node_count);
    std::vector<char> used(n, 1);
    std::vector<int> conn = model.connectivity, material = model.element_material;
    if (quadratic) {
        conn.clear();
        material.clear();
        for (int j = 0; j < spec.ny; ++j)
            for (int i = 0; i < spec.nx; ++i) {
                const int I = 2 * i, J = 2 * j;
                // Corners first, counter-clockwise, then the midside nodes beginning with the
                // bottom one. A single element covers fine nodes 0 to 8 and lists 0, 2, 8, 6, 1,
                // 5, 7, 3; node 4 in its middle is marked unused.
                for (auto [di, dj] : {std::pair{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}, {2, 1}, {1, 2}, {0, 1}})
                    conn.push_back(node_of(fine, I + di, J + dj));
                used[static_cast<std::size_t>(node_of(fine, I + 1, J + 1))] = 0;
                // The lower-left of the four fine elements can stand for the whole one: doubling
                // both the column and nx leaves the band unchanged, as 2i * materials / (2 nx)
                // equals i * materials / nx.
                material.push_back(model.element_material[static_cast<std::size_t>(J) * fine.nx + I]);
            }
    }
    const std::size_t per = static_cast<std::size_t>(element_nodes), e = material.size();
    std::size_t used_count = 0;
    // The .frd headers state this count, so it has to match the records written under the same
    // used test.
    for (char u : used) used_count += u != 0;
    OutputSet files;
    FileWriter& deck = files.add(job + ".inp");
    deck.text("** ");
    deck.text(spec.title.empty() ? default_title(spec) : spec.title);
    deck.text("\n*NODE, NSET=NALL\n");
    for (std::size_t k = 0; k < n; ++k) {
        if (!used[k]) continue;
        deck.integer(static_cast<long long>(k + 1));
        deck.text(", ");
        deck.real(model.coords[2 * k]);
        deck.text(", ");
        deck.real(model.coords[2 * k + 1]);
        deck.ch('\n');
    }
    for (int m = 0; m < model.material_count; ++m) {
        deck.text(quadratic ? "*ELEMENT, TYPE=CPS8, ELSET=M" : "*ELEMENT, TYPE=CPS4, ELSET=M");
        deck.integer(m);
        deck.ch('\n');
        // Each set scans the whole element list and keeps its own, with id k + 1 taken from the
        // position in that list. The ids within a set may therefore have gaps, but they match
        // those in the .frd.
        for (std::size_t k = 0; k < e; ++k) {
            if (material[k] != m) continue;
            deck.integer(static_cast<long long>(k + 1));
            for (std::size_t c = 0; c < per; ++c) {
                deck.text(", ");
                deck.integer(conn[per * k + c] + 1);
            }
            deck.ch('\n');
        }
    }
    for (int m = 0; m < model.material_count; ++m) {
        deck.text("*MATERIAL, NAME=MAT");
        deck.integer(m);
        deck.text("\n*ELASTIC\n");
        deck.real(model.materials[3 * m]);
        deck.text(", ");
        deck.real(model.materials[3 * m + 1]);
        deck.text("\n*DENSITY\n");
        deck.real(model.materials[3 * m + 2]);
        deck.text("\n*SOLID SECTION, ELSET=M");
        deck.integer(m);
        deck.text(", MATERIAL=MAT");
        deck.integer(m);
        deck.ch('\n');
    }
    deck.text("*STEP\n*STATIC\n*BOUNDARY\n");
    for (std::size_t k = 0; k < model.clamped_nodes.size(); ++k)
        for (int dof = 1; dof <= 2; ++dof) {
            // One line for each direction: node, first and last degree of freedom, value. Giving
            // the same degree twice limits the line to that direction.
            deck.integer(model.clamped_nodes[k] + 1);
            deck.text(dof == 1 ? ", 1, 1, " : ", 2, 2, ");
            deck.real(dof == 1 ? model.prescribed_x[k] : model.prescribed_y[k]);
            deck.ch('\n');
        }
    deck.text("*CLOAD\n");
    // Only direction 2 is written, since the x forces of the edge are zero.
    for (std::size_t k = 0; k < model.load_nodes.size(); ++k) {
        deck.integer(model.load_nodes[k] + 1);
        deck.text(", 2, ");
        deck.real(model.load_forces[2 * k + 1]);
        deck.ch('\n');
    }
    deck.text("*NODE FILE\nU\n*EL FILE\nS, E\n*END STEP\n");

    FileWriter& frd = files.add(job + ".frd");
    char buf[120];
    frd.text("    1C\n    1UPGM               qdgen\n");
    std::snprintf(buf, sizeof buf, "    2C%30zu%37d\n", used_count, 1);
    frd.text(buf);
    frd_plane_vectors(frd, model.coords, used);
    std::snprintf(buf, sizeof buf, "    3C%30zu%37d\n", e, 1);
    frd.text(buf);
    for (std::size_t k = 0; k < e; ++k) {
        // The text ends with the start of the next line, " -2", so the node ids printed by the
        // loop below land on the element's second record.
        std::snprintf(buf, sizeof buf, " -1%10zu%5d    0%5d\n -2", k + 1, quadratic ? 10 : 9, material[k] + 1);
        frd.text(buf);
        for (std::size_t c = 0; c < per; ++c) {
            std::snprintf(buf, sizeof buf, "%10d", conn[per * k + c] + 1);
            frd.text(buf);
        }
        frd.ch('\n');
    }
    frd.text(" -3\n");
    static const char* const disp_labels[] = {"D1", "D2", "D3", "ALL"};
    static const char* const stress_labels[] = {"SXX", "SYY", "SZZ", "SXY", "SYZ", "SZX"};
    static const char* const strain_labels[] = {"EXX", "EYY", "EZZ", "EXY", "EYZ", "EZX"};
    // Four components are announced but frd_plane_vectors writes three numbers per node: ALL has
    // no stored value, and its header line gets a suffix of its own.
    frd_result_header(frd, "DISP", 4, disp_labels, used_count);
    frd_plane_vectors(frd, r.displacement, used);
    // Stress and strain share this loop because both arrays hold five values per node in the same
    // order; the principal values at positions 3 and 4 are not written.
    for (int block = 0; block < 2; ++block) {
        frd_result_header(frd, block == 0 ? "STRESS" : "TOSTRAIN", 6, block == 0 ? stress_labels : strain_labels,
                          used_count);
        const std::vector<double>& v = block == 0 ? r.stress : r.strain;
        const double shear = block == 0 ? 1.0 : 0.5;  // the .frd holds the tensor shear strain
        for (std::size_t k = 0; k < n; ++k) {
            if (!used[k]) continue;
            frd_id(frd, static_cast<long long>(k + 1));
            frd_value(frd, v[5 * k]);
            frd_value(frd, v[5 * k + 1]);
            // The six columns must follow the label order xx, yy, zz, xy, yz, zx, so a zero for zz
            // stands between yy and xy, and two more zeros close the record.
            frd_value(frd, 0.0);
            frd_value(frd, shear * v[5 * k + 2]);
            frd_value(frd, 0.0);
            frd_value(frd, 0.0);
            frd.ch('\n');
        }
        frd.text(" -3\n");
    }
    frd.text(" 9999\n");
    // Deck and results belong to one OutputSet, so a single call commits both and its result is
    // the job's.
    return files.commit_all(error);
}
