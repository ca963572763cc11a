// Writes plate models: the mesh and loads, the closed-form results, and the
// text of the input and post files.
#include "tools/qdgen.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "model/safe_write.h"

namespace {

constexpr int max_modes = 999;

// Output through one large buffer: the files of a 1000 x 1000 plate hold
// some twenty million numbers, too many for one fprintf each. The file
// replaces an older one of its name only once it is complete.
class FileWriter {
public:
    explicit FileWriter(const std::string& name) : name_(name)
    {
        file_.open(name, &error_);
        buffer_.resize(capacity);
    }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    void text(const char* s)
    {
        const size_t n = std::strlen(s);
        reserve(n);
        std::memcpy(buffer_.data() + used_, s, n);
        used_ += n;
    }
    void text(const std::string& s) { text(s.c_str()); }
    void ch(char c)
    {
        reserve(1);
        buffer_[used_++] = c;
    }
    void integer(long long v)
    {
        reserve(24);
        used_ = std::to_chars(buffer_.data() + used_, buffer_.data() + buffer_.size(), v).ptr - buffer_.data();
    }
    // Shortest text that reads back as exactly v.
    void real(double v)
    {
        if (v == 0.0) v = 0.0;  // no "-0"
        reserve(32);
        used_ = std::to_chars(buffer_.data() + used_, buffer_.data() + buffer_.size(), v).ptr - buffer_.data();
    }

    // Writes out what is buffered and closes the file.
    bool finish()
    {
        flush();
        if (ok()) file_.commit(&error_);
        return ok();
    }

private:
    static constexpr size_t capacity = 1 << 22;

    void reserve(size_t n)
    {
        if (used_ + n > buffer_.size()) flush();
    }
    void flush()
    {
        if (ok() && used_ > 0) file_.write(std::string_view(buffer_.data(), used_), &error_);
        used_ = 0;
    }

    std::string name_;
    AtomicFile file_;
    std::vector<char> buffer_;
    size_t used_ = 0;
    std::string error_;
};

int node_of(const PlateSpec& spec, int i, int j) { return j * (spec.nx + 1) + i; }

// x, y of node (i, j); computed from the corner and the fraction so that the
// far edges land exactly on x0 + length and y0 + height.
double node_x(const PlateSpec& spec, int i) { return spec.x0 + spec.length * i / spec.nx; }
double node_y(const PlateSpec& spec, int j) { return spec.y0 + spec.height * j / spec.ny; }

void principal(double xx, double yy, double xy, double& first, double& second)
{
    const double centre = 0.5 * (xx + yy);
    const double radius = std::hypot(0.5 * (xx - yy), xy);
    first = centre + radius;
    second = centre - radius;
}

struct Material {
    double E, nu, G, I, c, P, L;
};

Material material_of(const PlateSpec& spec)
{
    Material m;
    m.E = spec.youngs;
    m.nu = spec.poisson;
    m.G = spec.youngs / (2.0 * (1.0 + spec.poisson));
    m.c = 0.5 * spec.height;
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
    out[0] = P * (L * s - 0.5 * s * s) * eta / (E * I) - nu * P * e3 / (6.0 * E * I) + P * e3 / (6.0 * G * I) -
             P * c * c * eta / (2.0 * G * I);
    out[1] = -nu * P * (L - s) * eta * eta / (2.0 * E * I) - P * (0.5 * L * s * s - s * s * s / 6.0) / (E * I);
    const double sxx = P * (L - s) * eta / I;
    out[2] = sxx / E;
    out[3] = -nu * sxx / E;
    out[4] = -P * (c * c - eta * eta) / (2.0 * I) / G;
}

// Mode k shape at (s, eta): displacement u, v and strain xx, yy, engineering xy.
void mode_field(const PlateSpec& spec, int k, double s, double eta, double out[5])
{
    const double A = 0.02 * spec.length;
    const double w = (2 * k - 1) * std::numbers::pi / (2.0 * spec.length);
    const double slope = A * w * std::sin(w * s), curvature = A * w * w * std::cos(w * s);
    out[0] = -eta * slope;
    out[1] = A * (1.0 - std::cos(w * s));
    out[2] = -eta * curvature;
    out[3] = 0.0;
    out[4] = 0.0;
}

void write_section_header(FileWriter& f, const char* text)
{
    f.text(text);
    f.ch('\n');
}

void write_counts(FileWriter& f, const PlateSpec& spec, const PlateModel& model)
{
    f.integer(model.element_count);
    f.ch(' ');
    f.integer(model.node_count);
    f.ch(' ');
    f.integer(model.material_count);
    f.ch(' ');
    f.integer(spec.header_modes ? *spec.header_modes : spec.modes);
    f.ch(' ');
    f.integer(spec.theory);
    f.ch('\n');
}

std::string default_title(const PlateSpec& spec)
{
    char buf[200];
    std::snprintf(buf, sizeof buf, "cantilever plate %d x %d elements, %g x %g, end load %g", spec.nx, spec.ny,
                  spec.length, spec.height, spec.load);
    return buf;
}

// Sections 1 to 5 (title, counts, materials, connectivity, coordinates).
void write_mesh(FileWriter& f, const PlateSpec& spec, const PlateModel& model, const std::vector<double>& coords,
                const char* coordinate_header)
{
    f.text(spec.title.empty() ? default_title(spec) : spec.title);
    f.ch('\n');
    write_counts(f, spec, model);
    write_section_header(f, "materials: number, Emod, nu, density");
    for (int m = 0; m < model.material_count; ++m) {
        f.integer(m);
        for (int k = 0; k < 3; ++k) {
            f.ch(' ');
            f.real(model.materials[3 * m + k]);
        }
        f.ch('\n');
    }
    write_section_header(f, "connectivity: element, four nodes counter-clockwise, material");
    for (int e = 0; e < model.element_count; ++e) {
        f.integer(e);
        for (int k = 0; k < 4; ++k) {
            f.ch(' ');
            f.integer(model.connectivity[4 * e + k]);
        }
        f.ch(' ');
        f.integer(model.element_material[e]);
        f.ch('\n');
    }
    write_section_header(f, coordinate_header);
    for (int n = 0; n < model.node_count; ++n) {
        f.integer(n);
        f.ch(' ');
        f.real(coords[2 * n]);
        f.ch(' ');
        f.real(coords[2 * n + 1]);
        f.ch('\n');
    }
}

void end_list(FileWriter& f) { f.text("-1\n"); }

// A list section of node records with `width` values each, taken from
// values[stride * n + first ...] for every node n.
void write_node_list(FileWriter& f, const char* header, int node_count, const std::vector<double>& values,
                     int stride, int first, int width)
{
    write_section_header(f, header);
    for (int n = 0; n < node_count; ++n) {
        f.integer(n);
        for (int k = 0; k < width; ++k) {
            f.ch(' ');
            f.real(values[static_cast<size_t>(stride) * n + first + k]);
        }
        f.ch('\n');
    }
    end_list(f);
}

void write_forces(FileWriter& f, const PlateModel& model, bool with_loads)
{
    write_section_header(f, "forces: node, force x, force y (ends with -1)");
    if (with_loads) {
        for (size_t k = 0; k < model.load_nodes.size(); ++k) {
            f.integer(model.load_nodes[k]);
            f.ch(' ');
            f.real(model.load_forces[2 * k]);
            f.ch(' ');
            f.real(model.load_forces[2 * k + 1]);
            f.ch('\n');
        }
    }
    end_list(f);
}

bool write_input_file(const PlateSpec& spec, const PlateModel& model, const PlateResults* stresses,
                      const std::string& name, std::string* error)
{
    FileWriter f(name);
    if (f.ok()) {
        write_mesh(f, spec, model, model.coords, "coordinates: node, x, y");
        write_section_header(f, "prescribed x displacements: node, value (ends with -1)");
        for (size_t k = 0; k < model.clamped_nodes.size(); ++k) {
            f.integer(model.clamped_nodes[k]);
            f.ch(' ');
            f.real(model.prescribed_x[k]);
            f.ch('\n');
        }
        end_list(f);
        write_section_header(f, "prescribed y displacements: node, value (ends with -1)");
        for (size_t k = 0; k < model.clamped_nodes.size(); ++k) {
            f.integer(model.clamped_nodes[k]);
            f.ch(' ');
            f.real(model.prescribed_y[k]);
            f.ch('\n');
        }
        end_list(f);
        write_forces(f, model, true);
        if (stresses) {
            write_node_list(f, "nodal stresses: node, xx, yy, xy (ends with -1)", model.node_count,
                            stresses->stress, 5, 0, 3);
        } else {
            write_section_header(f, "nodal stresses: node, xx, yy, xy (ends with -1)");
            end_list(f);
        }
    }
    if (!f.finish()) {
        if (error) *error = f.error();
        return false;
    }
    return true;
}

bool write_post_file(const PlateSpec& spec, const PlateModel& model, const PlateResults& results, bool with_loads,
                     const std::string& name, std::string* error)
{
    FileWriter f(name);
    if (f.ok()) {
        std::vector<double> deformed(model.coords);
        for (size_t k = 0; k < deformed.size(); ++k) deformed[k] += results.displacement[k];
        write_mesh(f, spec, model, deformed, "deformed coordinates: node, x, y");
        write_node_list(f, "x displacements: node, value (ends with -1)", model.node_count, results.displacement, 2,
                        0, 1);
        write_node_list(f, "y displacements: node, value (ends with -1)", model.node_count, results.displacement, 2,
                        1, 1);
        write_forces(f, model, with_loads);
        write_node_list(f, "nodal stresses: node, xx, yy, xy (ends with -1)", model.node_count, results.stress, 5,
                        0, 3);
        write_node_list(f, "principal stresses: node, I, II (ends with -1)", model.node_count, results.stress, 5, 3,
                        2);
        write_node_list(f, "nodal strains: node, xx, yy, xy (ends with -1)", model.node_count, results.strain, 5, 0,
                        3);
        write_node_list(f, "principal strains: node, I, II (ends with -1)", model.node_count, results.strain, 5, 3,
                        2);
    }
    if (!f.finish()) {
        if (error) *error = f.error();
        return false;
    }
    return true;
}

}  // namespace

std::string check_plate_spec(const PlateSpec& spec)
{
    if (spec.nx < 1 || spec.ny < 1) return "the plate needs at least 1 x 1 elements";
    if (static_cast<long long>(spec.nx + 1) * (spec.ny + 1) > 100000000LL)
        return "the plate is too large (more than 100000000 nodes)";
    if (!(spec.length > 0.0) || !(spec.height > 0.0) || !std::isfinite(spec.length) || !std::isfinite(spec.height))
        return "length and height must be positive";
    if (!std::isfinite(spec.x0) || !std::isfinite(spec.y0) || !std::isfinite(spec.load))
        return "corner and load must be finite numbers";
    if (spec.materials < 1) return "at least one material is needed";
    if (spec.modes < 0 || spec.modes > max_modes) return "the mode count must be between 0 and 999";
    if (!(spec.youngs > 0.0) || !std::isfinite(spec.youngs)) return "Young's modulus must be positive";
    if (!(spec.poisson > -1.0 && spec.poisson < 0.5)) return "Poisson's ratio must lie between -1 and 0.5";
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
        model.materials.push_back(spec.density + m);
    }
    model.connectivity.resize(4 * static_cast<size_t>(model.element_count));
    model.element_material.resize(model.element_count);
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const size_t e = static_cast<size_t>(j) * nx + i;
            model.connectivity[4 * e] = node_of(spec, i, j);
            model.connectivity[4 * e + 1] = node_of(spec, i + 1, j);
            model.connectivity[4 * e + 2] = node_of(spec, i + 1, j + 1);
            model.connectivity[4 * e + 3] = node_of(spec, i, j + 1);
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
    for (double& v : model.coords) v += 0.0;

    const Material mat = material_of(spec);
    const double mid = spec.y0 + 0.5 * spec.height;
    for (int j = 0; j <= ny; ++j) {
        double field[5];
        static_field(mat, 0.0, node_y(spec, j) - mid, field);
        model.clamped_nodes.push_back(node_of(spec, 0, j));
        model.prescribed_x.push_back(field[0] + 0.0);
        model.prescribed_y.push_back(field[1] + 0.0);
    }
    // Consistent nodal loads of the parabolic traction: Simpson's rule is
    // exact for a linear shape function times a parabola.
    model.load_forces.assign(2 * static_cast<size_t>(ny + 1), 0.0);
    for (int j = 0; j < ny; ++j) {
        const double a = node_y(spec, j) - mid, b = node_y(spec, j + 1) - mid;
        const double h = b - a;
        const double ta = end_traction(mat, a), tm = end_traction(mat, 0.5 * (a + b)), tb = end_traction(mat, b);
        model.load_forces[2 * j + 1] += h / 6.0 * (ta + 2.0 * tm);
        model.load_forces[2 * (j + 1) + 1] += h / 6.0 * (2.0 * tm + tb);
    }
    for (double& v : model.load_forces) v += 0.0;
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
            const double s = node_x(spec, i) - spec.x0;
            double f[5];
            if (mode == 0)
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
            principal(f[2], f[3], 0.5 * f[4], strain[3], strain[4]);
            if (mode == 0) {
                // Exact stresses of the solution (syy is zero by construction).
                stress[0] = mat.P * (mat.L - s) * eta / mat.I;
                stress[1] = 0.0;
                stress[2] = -mat.P * (mat.c * mat.c - eta * eta) / (2.0 * mat.I);
            } else {
                const double k = E / (1.0 - nu * nu);
                stress[0] = k * (f[2] + nu * f[3]);
                stress[1] = k * (f[3] + nu * f[2]);
                stress[2] = G * f[4];
            }
            principal(stress[0], stress[1], stress[2], stress[3], stress[4]);
        }
    }
    // Zero results are written as "0"; keep the values the same (no -0).
    for (auto* values : {&r.displacement, &r.stress, &r.strain})
        for (double& v : *values) v += 0.0;
    return r;
}

std::string plate_post_name(const std::string& input_name, int mode)
{
    if (mode == 0) return input_name + ".oqd";
    return input_name + ".mod-" + std::to_string(mode) + ".oqd";
}

bool write_plate_model(const PlateSpec& spec, const std::string& input_name, std::string* error)
{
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
    const PlateResults statics = plate_results(spec, 0);
    if (spec.write_input &&
        !write_input_file(spec, model, spec.input_stresses ? &statics : nullptr, input_name, error))
        return false;
    if (spec.write_post) {
        if (!write_post_file(spec, model, statics, true, plate_post_name(input_name, 0), error)) return false;
        for (int k = 1; k <= spec.modes; ++k) {
            if (!write_post_file(spec, model, plate_results(spec, k), false, plate_post_name(input_name, k), error))
                return false;
        }
    }
    return true;
}
