// What the end-to-end tests of the mesh window compute about a plate model:
// the view parameters of a fresh load, where model points land in the
// picture, the band of every node, and a running program with its captures.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {

// ---------------------------------------------------------------- the model

// A plate model and the values the program derives from it at a load.
struct Model {
    PlateSpec spec;
    PlateModel mesh;
    PlateResults res;
    std::vector<double> after;  // deformed coordinates as the post file holds them
    // View parameters of a fresh load.
    double pos_x = 0, pos_y = 0, pos_z = 0;
    double left = 0, right = 0, bottom = 0, top = 0;
    double step_x = 0, step_y = 0, step_z = 0;
    double amplify_size = 0;
    double reference = 0;  // length scale of the markers and force arrows

    explicit Model(const PlateSpec& s) : spec(s), mesh(build_plate(s)), res(plate_results(s, 0))
    {
        after.resize(mesh.coords.size());
        for (std::size_t i = 0; i < after.size(); ++i) after[i] = mesh.coords[i] + res.displacement[i];
        derive_view();
    }

    void derive_view()
    {
        double xmin = 1e20, xmax = -1e20, ymin = 1e20, ymax = -1e20, dmax = 0;
        for (int n = 0; n < mesh.node_count; ++n) {
            xmin = std::min(xmin, after[2 * n]);
            xmax = std::max(xmax, after[2 * n]);
            ymin = std::min(ymin, after[2 * n + 1]);
            ymax = std::max(ymax, after[2 * n + 1]);
            dmax = std::max({dmax, std::abs(res.displacement[2 * n]), std::abs(res.displacement[2 * n + 1])});
        }
        double ax_max = 1.2 * xmax + 1.0, ay_max = 1.2 * ymax + 1.0;
        double ax_min = 1.2 * xmin - 1.0, ay_min = 1.2 * ymin - 1.0;
        if (ax_max < 0) ax_max = -0.1 * ax_min;
        if (ay_max < 0) ay_max = -0.1 * ay_min;
        if (ax_min > 0) ax_min = -0.1 * ax_max;
        if (ay_min > 0) ay_min = -0.1 * ay_max;
        const double rx = std::trunc(ax_max - ax_min), ry = std::trunc(ay_max - ay_min);
        reference = 0.05 * (rx < ry ? ry : rx);
        amplify_size = 0.5 * reference / (dmax + 1.0e-20);
        const double dx = 0.1 * (xmax - xmin), dy = 0.1 * (ymax - ymin);
        const double fl = xmin - dx, fr = xmax + dx, fb = ymin - dy, ft = ymax + dy;
        const double w = fr - fl, h = ft - fb, size = h > w ? h : w;
        right = fl + size + 1.0;
        left = fl - 1.0;
        top = fb + size + 1.0;
        bottom = fb - 1.0;
        step_x = 0.05 * w;
        step_y = 0.05 * h;
        step_z = 0.2 * (step_x + step_y);
        pos_x = -0.5 * (fl + fr);
        pos_y = -0.5 * (fb + ft);
        pos_z = -20.0 * reference;
    }

    // Deformed coordinates at an amplification factor.
    std::vector<double> amplified(double factor) const
    {
        std::vector<double> c(mesh.coords.size());
        for (std::size_t i = 0; i < c.size(); ++i) c[i] = factor * res.displacement[i] + mesh.coords[i];
        return c;
    }
};

// Band 0..7 of every node for one nodal quantity, as the colour scale splits it.
inline std::vector<int> node_bands(const std::vector<double>& values, int stride, int offset)
{
    const std::size_t nodes = values.size() / stride;
    double lo = 1e20, hi = -1e20;
    for (std::size_t n = 0; n < nodes; ++n) {
        lo = std::min(lo, values[n * stride + offset]);
        hi = std::max(hi, values[n * stride + offset]);
    }
    const double width = (hi - lo + 1.0e-20) * 0.125;
    double bound[9];
    bound[0] = lo;
    for (int k = 1; k <= 8; ++k) bound[k] = bound[k - 1] + width;
    std::vector<int> bands(nodes);
    for (std::size_t n = 0; n < nodes; ++n) {
        int band = 0;
        for (int k = 1; k <= 7 && values[n * stride + offset] > bound[k]; ++k) band = k;
        bands[n] = band;
    }
    return bands;
}

const Rgb band_rgb[9] = {{0, 0, 255},   {102, 204, 255}, {0, 255, 217}, {0, 255, 0},  {255, 255, 0},
                         {255, 179, 0}, {255, 138, 0},   {255, 0, 0},   {255, 0, 255}};
const Rgb grey{128, 128, 128};
const Rgb yellow{255, 255, 0};
const Rgb white{255, 255, 255};
const Rgb outline_blue{0, 0, 255};
const Rgb black{0, 0, 0};

// ------------------------------------------------------------ the projection

struct View {
    bool perspective = true;
    double pos_x = 0, pos_y = 0, pos_z = 0;
    double left = 0, right = 0, bottom = 0, top = 0;
    int width = 320, height = 320;
};

inline View start_view(const Model& m)
{
    View v;
    v.pos_x = m.pos_x;
    v.pos_y = m.pos_y;
    v.pos_z = m.pos_z;
    v.left = m.left;
    v.right = m.right;
    v.bottom = m.bottom;
    v.top = m.top;
    return v;
}

struct Pixel {
    int col = -1, row = -1;  // row counted from the top, as Image::at
};

// Where a model point of z 0 lands (no rotation); the translation reaches GL in single precision.
inline Pixel project(const View& v, double x, double y)
{
    double nx, ny;
    if (v.perspective) {
        const double xe = x + static_cast<float>(v.pos_x), ye = y + static_cast<float>(v.pos_y);
        const double w = -static_cast<double>(static_cast<float>(v.pos_z));
        const double a = static_cast<double>(v.width) / v.height;
        nx = 2.0 * xe / w / a;
        ny = 2.0 * ye / w;
    } else {
        const double xe = x + static_cast<float>(v.pos_x), ye = y + static_cast<float>(v.pos_y);
        nx = (2 * xe - (v.right + v.left)) / (v.right - v.left);
        ny = (2 * ye - (v.top + v.bottom)) / (v.top - v.bottom);
    }
    const double wx = (nx + 1) * 0.5 * v.width, wy = (ny + 1) * 0.5 * v.height;
    return {static_cast<int>(std::floor(wx)), v.height - 1 - static_cast<int>(std::floor(wy))};
}

inline Pixel centre_of(const Model& m, const View& v, const std::vector<double>& coords, int e)
{
    double x = 0, y = 0;
    for (int j = 0; j < 4; ++j) {
        const int n = m.mesh.connectivity[4 * e + j];
        x += 0.25 * coords[2 * n];
        y += 0.25 * coords[2 * n + 1];
    }
    return project(v, x, y);
}

inline Pixel node_pixel(const View& v, const std::vector<double>& coords, int n)
{
    return project(v, coords[2 * n], coords[2 * n + 1]);
}

// An element whose four corners share one band, its centre inside the picture
// and accepted by `keep`; -1 when there is none.
inline int uniform_element(const Model& m, const View& v, const std::vector<double>& coords,
                    const std::vector<int>& bands, const std::function<bool(int)>& keep = nullptr)
{
    int best = -1, best_band = -1;
    for (int e = 0; e < m.mesh.element_count; ++e) {
        const int* c = &m.mesh.connectivity[4 * e];
        if (bands[c[0]] != bands[c[1]] || bands[c[0]] != bands[c[2]] || bands[c[0]] != bands[c[3]]) continue;
        const Pixel p = centre_of(m, v, coords, e);
        if (p.col < 4 || p.row < 4 || p.col >= v.width - 4 || p.row >= v.height - 4) continue;
        if (keep && !keep(e)) continue;
        // Prefer bands away from the middle: their colours tell more apart.
        const int score = std::abs(2 * bands[c[0]] - 7);
        if (score > best_band) best = e, best_band = score;
    }
    return best;
}

inline std::string show(Rgb c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

inline ::testing::AssertionResult colour_at(const Image& img, Pixel p, Rgb want, int tolerance = 2)
{
    if (p.col < 0 || p.row < 0 || p.col >= img.width || p.row >= img.height)
        return ::testing::AssertionFailure() << "pixel " << p.col << "," << p.row << " outside the picture";
    const Rgb got = img.at(p.col, p.row);
    if (e2e::near(got, want, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << p.col << "," << p.row << " is " << show(got) << ", want "
                                         << show(want);
}

// Some pixel within `radius` of p has the colour (for thin lines).
inline ::testing::AssertionResult colour_near(const Image& img, Pixel p, Rgb want, int radius = 2, int tolerance = 2)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int x = p.col + dx, y = p.row + dy;
            if (x >= 0 && y >= 0 && x < img.width && y < img.height && e2e::near(img.at(x, y), want, tolerance))
                return ::testing::AssertionSuccess();
        }
    return ::testing::AssertionFailure() << "no " << show(want) << " within " << radius << " of " << p.col << ","
                                         << p.row << " (centre " << show(img.at(p.col, p.row)) << ")";
}

// -------------------------------------------------------------- the program

const std::string node_question = "\n What is the desired node number?\n";
const std::string element_question = "\n What is the desired element number?\n";
const std::string material_question = "\n What is the desired material number?\n";

struct MeshRun {
    Session s;
    WindowId mesh = 0, panel = 0;

    bool start(const std::vector<std::pair<PlateSpec, std::string>>& models, const std::string& first)
    {
        if (!s.ok()) return false;
        for (const auto& [spec, name] : models)
            if (!s.write_model(spec, name)) return false;
        if (!s.start() || !s.send(first + "\n")) return false;
        mesh = s.wait_for_window("TELDRA");
        panel = s.wait_for_window("TELDRA Control Panel");
        return mesh && panel && s.wait_drawn(mesh) && s.wait_drawn(panel);
    }

    // Presses keys in the mesh window, then "y", and reads the new Screen.tga.
    Image capture(const std::vector<std::string>& keys = {}, int width = 320, int height = 320)
    {
        std::filesystem::remove(s.path("Screen.tga"));
        for (const std::string& k : keys) s.key(mesh, k);
        s.key(mesh, "y");
        const long long size = 18 + 3LL * (width - width % 4) * (height - height % 4);
        if (!s.wait_for_file("Screen.tga", size)) return {};
        std::string error;
        Image img = e2e::read_tga(s.path("Screen.tga"), &error);
        return img;
    }

    // Picks a pop-up menu entry (1 to 5) with the right button in the panel.
    bool menu(int entry)
    {
        const int x = 120, y = 200;
        if (!s.mouse_move(panel, x, y) || !s.mouse_down(3)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Entries are one Helvetica-18 line plus a 2-pixel border high, below a 2-pixel border.
        const int entry_height = 24;
        if (!s.mouse_move(panel, x + 20, y + 2 + entry_height * (entry - 1) + entry_height / 2)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return s.mouse_up(3);
    }
};

}  // namespace e2e
