/*
 * Finds the quad element that holds a point of the plane and interpolates nodal values there, so
 * that fields can be read along a line and written as CSV. build_element_grid must run first: it
 * sorts bounding boxes into buckets and keeps the pointer to the coordinates, which have to
 * outlive the grid. sample_line asks locate_point for each sample, which tries the elements of one
 * bucket and then the wide ones, inverting the bilinear map by Newton's method. The nodes and
 * weights found there are what sample_value combines for a field. unproject_to_plane uses no grid
 * and turns a window pixel into a plane point.
 */
#include "meshview/line_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "meshview/mesh_arrays.h"
#include "model/cores.h"

namespace {

// An element whose box covers more buckets than this is kept in every
// bucket's stead (a malformed mesh of huge elements must not fill the memory).
constexpr long wide_element_buckets = 64;

struct box {
    double x0, y0, x1, y1;
};

box element_box(const int* connectivity, int e, const double* xy)
{
    // Inverted bounds let the first finite corner set all four without a special case.
    box b{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (int j = 0; j < 4; ++j) {
        const long m = connectivity[4L * e + j];
        b.x0 = std::min(b.x0, xy[2 * m]), b.x1 = std::max(b.x1, xy[2 * m]);
        b.y0 = std::min(b.y0, xy[2 * m + 1]), b.y1 = std::max(b.y1, xy[2 * m + 1]);
    }
    return b;
}

bool finite_box(const box& b) { return std::isfinite(b.x0) && std::isfinite(b.x1) && std::isfinite(b.y0) && std::isfinite(b.y1); }

// Bucket index of v along one axis, held to 0 .. count - 1. With origin 0, 2 buckets per unit and
// count 8, v = 1.3 gives 2.6 and so bucket 2, while v = 4 gives 8 and is pulled back to 7, so the
// far edge of the mesh has a bucket. The range is tested before the cast because converting an
// out-of-range double to int is undefined; the negated test also sends NaN to 0.
int bucket_of(double v, double origin, double per_unit, int count)
{
    const double f = (v - origin) * per_unit;
    if (!(f > 0.0)) return 0;
    if (f >= count) return count - 1;
    return static_cast<int>(f);
}

// Point (px, py) in element e: its corners' weights when it holds it.
bool element_holds(const element_grid& grid, const int* connectivity, int e, double px, double py,
                   line_sample& where)
{
    double cx[4], cy[4];
    for (int j = 0; j < 4; ++j) {
        const long m = connectivity[4L * e + j];
        cx[j] = grid.xy[2 * m], cy[j] = grid.xy[2 * m + 1];
    }
    const double size = std::max(*std::max_element(cx, cx + 4) - *std::min_element(cx, cx + 4),
                                 *std::max_element(cy, cy + 4) - *std::min_element(cy, cy + 4));
    // The slack follows the element's size, so points on an edge survive rounding whatever the
    // model's units are.
    const double slack = 1e-9 * size;
    // A cheap rejection by bounding box, which spares most misses the Newton iteration.
    if (px < *std::min_element(cx, cx + 4) - slack || px > *std::max_element(cx, cx + 4) + slack ||
        py < *std::min_element(cy, cy + 4) - slack || py > *std::max_element(cy, cy + 4) + slack)
        return false;
    double xi = 0.0, eta = 0.0;
    if (!inverse_bilinear(cx, cy, px, py, xi, eta)) return false;
    // The inversion accepts values a hair beyond 1; clamping keeps the four weights non-negative,
    // and they sum to 1. At xi = eta = 0 each weight is 0.25; at xi = 1, eta = -1 the second
    // corner has all of it.
    xi = std::clamp(xi, -1.0, 1.0), eta = std::clamp(eta, -1.0, 1.0);
    where.element = e;
    for (int j = 0; j < 4; ++j) where.nodes[j] = connectivity[4L * e + j];
    where.weights[0] = 0.25 * (1 - xi) * (1 - eta);
    where.weights[1] = 0.25 * (1 + xi) * (1 - eta);
    where.weights[2] = 0.25 * (1 + xi) * (1 + eta);
    where.weights[3] = 0.25 * (1 - xi) * (1 + eta);
    return true;
}

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v == 0.0 ? 0.0 : v);  // no "-0"
    return text;
}

}  // namespace

void build_element_grid(const int* connectivity, int element_count, int node_count, const double* xy,
                        element_grid& grid)
{
    // Every early return below leaves `first` empty, which locate_point takes as a grid without
    // elements.
    grid = element_grid{};
    grid.xy = xy;
    if (connectivity == nullptr || xy == nullptr || element_count <= 0) return;
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<box> boxes(element_count);
    // The elements' boxes, in parts side by side, each part with its own union and count.
    const std::size_t parts = part_count(element_count, 65536);
    std::vector<box> unions(parts, box{inf, inf, -inf, -inf});
    std::vector<long> counts(parts, 0);
    // Each part writes only the boxes of its own elements and its own slot of unions and counts,
    // so the parts need no lock.
    for_each_part(parts, element_count, [&](std::size_t p, std::size_t first, std::size_t last) {
        box all = unions[p];
        long n = 0;
        for (std::size_t e = first; e < last; ++e) {
            box& b = boxes[e];
            // The corner check has to come first: element_box reads xy at those node numbers.
            if (!element_corners_valid(connectivity, static_cast<int>(e), node_count) ||
                !finite_box(b = element_box(connectivity, static_cast<int>(e), xy))) {
                // NaN in x0 marks an element to leave out; the filling passes below test for it.
                b.x0 = std::numeric_limits<double>::quiet_NaN();
                continue;
            }
            all.x0 = std::min(all.x0, b.x0), all.y0 = std::min(all.y0, b.y0);
            all.x1 = std::max(all.x1, b.x1), all.y1 = std::max(all.y1, b.y1);
            ++n;
        }
        unions[p] = all, counts[p] = n;
    });
    box all{inf, inf, -inf, -inf};
    long used = 0;
    for (std::size_t p = 0; p < parts; ++p) {
        all.x0 = std::min(all.x0, unions[p].x0), all.y0 = std::min(all.y0, unions[p].y0);
        all.x1 = std::max(all.x1, unions[p].x1), all.y1 = std::max(all.y1, unions[p].y1);
        used += counts[p];
    }
    if (used == 0) return;
    // Square buckets, about one per element.
    const double w = all.x1 - all.x0, h = all.y1 - all.y0;
    const double extent = std::max(w, h) > 0.0 ? std::max(w, h) : 1.0;
    // The side is the root of the area per element: 40 elements over 10 by 4 give side 1, hence 10
    // by 4 buckets. A mesh with no height counts as a millionth of its width high, which keeps the
    // side above zero.
    double side = std::sqrt(std::max(w, extent * 1e-6) * std::max(h, extent * 1e-6) / static_cast<double>(used));
    if (!(side > 0.0)) side = extent;
    grid.nx = static_cast<int>(std::clamp(std::ceil(w / side), 1.0, 4096.0 * 4));
    grid.ny = static_cast<int>(std::clamp(std::ceil(h / side), 1.0, 4096.0 * 4));
    // Caps the memory for thin meshes. With 100 elements on a flat strip 10 long the side is 0.001
    // and nx 10000; halving stops at 312, within the limit of 416. The loop ends because one
    // bucket always meets the limit.
    while (static_cast<long>(grid.nx) * grid.ny > 4 * used + 16) {
        grid.nx = std::max(1, grid.nx / 2), grid.ny = std::max(1, grid.ny / 2);
    }
    grid.x0 = all.x0, grid.y0 = all.y0;
    // Zero buckets per unit sends everything to index 0 along a direction without extent, instead
    // of dividing by zero.
    grid.inv_w = w > 0.0 ? grid.nx / w : 0.0;
    grid.inv_h = h > 0.0 ? grid.ny / h : 0.0;
    const long buckets = static_cast<long>(grid.nx) * grid.ny;
    grid.first.assign(buckets + 2, 0);  // the last bucket is the list of wide elements
    // Gives the inclusive bucket range of a box and returns true when it is wide: 8 by 8 buckets
    // still go into the buckets, 8 by 9 do not.
    auto range = [&](const box& b, int& ix0, int& ix1, int& iy0, int& iy1) {
        ix0 = bucket_of(b.x0, grid.x0, grid.inv_w, grid.nx), ix1 = bucket_of(b.x1, grid.x0, grid.inv_w, grid.nx);
        iy0 = bucket_of(b.y0, grid.y0, grid.inv_h, grid.ny), iy1 = bucket_of(b.y1, grid.y0, grid.inv_h, grid.ny);
        return static_cast<long>(ix1 - ix0 + 1) * (iy1 - iy0 + 1) > wide_element_buckets;
    };
    // A counting sort in two passes. The first counts the entries of bucket k in first[k + 1]; the
    // running sum then turns counts 2, 0, 3 into offsets 0, 2, 2, 5; the second pass places each
    // element at its bucket's cursor in `fill`. Both passes must choose buckets alike, or the
    // cursors overrun. Elements are visited in ascending order, so each list ascends too, which
    // locate_point relies on.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int> fill;
        if (pass == 1) {
            for (long k = 0; k <= buckets; ++k) grid.first[k + 1] += grid.first[k];
            grid.items.resize(grid.first[buckets + 1]);
            fill.assign(grid.first.begin(), grid.first.end() - 1);
        }
        for (int e = 0; e < element_count; ++e) {
            const box& b = boxes[e];
            if (std::isnan(b.x0)) continue;
            int ix0, ix1, iy0, iy1;
            if (range(b, ix0, ix1, iy0, iy1)) {
                if (pass == 0) ++grid.first[buckets + 1];
                else grid.items[fill[buckets]++] = e;
                continue;
            }
            for (int iy = iy0; iy <= iy1; ++iy)
                for (int ix = ix0; ix <= ix1; ++ix) {
                    const long k = static_cast<long>(iy) * grid.nx + ix;
                    if (pass == 0) ++grid.first[k + 1];
                    else grid.items[fill[k]++] = e;
                }
        }
    }
}

// Starts at the centre and takes Newton steps. For the square (0, 0) to (2, 2) and the point (1.5,
// 1) the first step gives xi = 0.5, eta = 0 and the second changes nothing, which ends the loop.
// Other quads need more steps because of the xi eta term. xi and eta are overwritten even when the
// result is false.
bool inverse_bilinear(const double (&cx)[4], const double (&cy)[4], double px, double py, double& xi, double& eta)
{
    // x = a0 + a1 xi + a2 eta + a3 xi eta, and the same with b for y.
    const double a0 = 0.25 * (cx[0] + cx[1] + cx[2] + cx[3]), a1 = 0.25 * (-cx[0] + cx[1] + cx[2] - cx[3]);
    const double a2 = 0.25 * (-cx[0] - cx[1] + cx[2] + cx[3]), a3 = 0.25 * (cx[0] - cx[1] + cx[2] - cx[3]);
    const double b0 = 0.25 * (cy[0] + cy[1] + cy[2] + cy[3]), b1 = 0.25 * (-cy[0] + cy[1] + cy[2] - cy[3]);
    const double b2 = 0.25 * (-cy[0] - cy[1] + cy[2] + cy[3]), b3 = 0.25 * (cy[0] - cy[1] + cy[2] - cy[3]);
    xi = eta = 0.0;
    bool converged = false;
    for (int it = 0; it < 40 && !converged; ++it) {
        const double rx = a0 + a1 * xi + a2 * eta + a3 * xi * eta - px;
        const double ry = b0 + b1 * xi + b2 * eta + b3 * xi * eta - py;
        const double j11 = a1 + a3 * eta, j12 = a2 + a3 * xi, j21 = b1 + b3 * eta, j22 = b2 + b3 * xi;
        const double det = j11 * j22 - j12 * j21;
        // No step can be taken where the Jacobian vanishes; the negated comparison catches NaN as
        // well.
        if (!(std::fabs(det) > 1e-300) || !std::isfinite(det)) return false;
        const double dxi = (j22 * rx - j12 * ry) / det, deta = (j11 * ry - j21 * rx) / det;
        xi -= dxi, eta -= deta;
        if (!(std::fabs(xi) < 10.0 && std::fabs(eta) < 10.0)) return false;  // running away: far outside
        converged = std::fabs(dxi) + std::fabs(deta) < 1e-14;
    }
    constexpr double edge = 1.0 + 1e-9;
    return converged && std::fabs(xi) <= edge && std::fabs(eta) <= edge;
}

bool locate_point(const element_grid& grid, const int* connectivity, int, double px, double py, line_sample& where)
{
    where.element = -1;
    if (grid.first.empty()) return false;
    const long buckets = static_cast<long>(grid.nx) * grid.ny;
    // A point a little beyond the grid can still lie on an element's edge.
    const double fx = (px - grid.x0) * grid.inv_w, fy = (py - grid.y0) * grid.inv_h;
    // The tolerance is in bucket widths; bucket_of then pulls such a point into the border bucket.
    const bool near_grid = fx > -1e-6 && fx < grid.nx + 1e-6 && fy > -1e-6 && fy < grid.ny + 1e-6;
    if (near_grid) {
        const long k = static_cast<long>(bucket_of(py, grid.y0, grid.inv_h, grid.ny)) * grid.nx +
                       bucket_of(px, grid.x0, grid.inv_w, grid.nx);
        // The list ascends, so the first hit is the lowest number in this bucket, which settles
        // points on shared edges.
        for (int i = grid.first[k]; i < grid.first[k + 1]; ++i)
            if (element_holds(grid, connectivity, grid.items[i], px, py, where)) break;
    }
    // Wide elements are in no bucket; a lower number among them wins.
    for (int i = grid.first[buckets]; i < grid.first[buckets + 1]; ++i) {
        const int e = grid.items[i];
        // With element 7 found in the bucket and wide elements 3 and 12, only 3 is still tried.
        if (where.element >= 0 && e > where.element) break;
        line_sample w;
        if (element_holds(grid, connectivity, e, px, py, w)) {
            where = w;
            break;
        }
    }
    return where.element >= 0;
}

std::vector<line_sample> sample_line(const element_grid& grid, const int* connectivity, int node_count,
                                     const line_segment& line, int points)
{
    // At least two points, since the spacing divides by points - 1.
    points = std::max(points, 2);
    std::vector<line_sample> out(points);
    const double length = std::hypot(line.x1 - line.x0, line.y1 - line.y0);
    for (int i = 0; i < points; ++i) {
        // Five points give t = 0, 0.25, 0.5, 0.75 and 1. Computing t from i avoids the rounding
        // that repeated addition would gather.
        const double t = static_cast<double>(i) / (points - 1);
        line_sample& s = out[i];
        // Both ends exactly where they were given.
        s.x = (1.0 - t) * line.x0 + t * line.x1;
        s.y = (1.0 - t) * line.y0 + t * line.y1;
        s.distance = t * length;
        locate_point(grid, connectivity, node_count, s.x, s.y, s);
    }
    return out;
}

// Callers choose a component by offsetting `values`: strain + 2 with stride 5 reads the third of
// five per node.
double sample_value(const line_sample& s, const double* values, int stride)
{
    if (s.element < 0 || values == nullptr) return std::numeric_limits<double>::quiet_NaN();
    double v = 0.0;
    for (int j = 0; j < 4; ++j) v += s.weights[j] * values[static_cast<long>(stride) * s.nodes[j]];
    return v;
}

bool line_meets_mesh(const std::vector<line_sample>& samples)
{
    return std::any_of(samples.begin(), samples.end(), [](const line_sample& s) { return s.element >= 0; });
}

std::string line_csv(const std::vector<line_sample>& samples, const double* strain, const double* stress,
                     const double* displacements)
{
    std::string t =
        "distance,x,y,element,strain_xx,strain_yy,strain_xy,strain_I,strain_II,"
        "stress_xx,stress_yy,stress_xy,stress_I,stress_II,disp_x,disp_y\n";
    t.reserve(t.size() + samples.size() * 240);
    // Appended piece by piece: no temporary strings per field.
    const auto field = [&t](const std::string& text) {
        t += ',';
        t += text;
    };
    for (const line_sample& s : samples) {
        t += number(s.distance);
        field(number(s.x));
        field(number(s.y));
        t += ',';
        if (s.element < 0) {
            // With the two commas between distance, x and y and the one just added, these make the
            // 15 separators of a 16-column row.
            t.append(12, ',');  // the element and the twelve components
            t += '\n';
            continue;
        }
        t += std::to_string(s.element);
        for (int k = 0; k < 5; ++k) field(number(sample_value(s, strain + k, 5)));
        for (int k = 0; k < 5; ++k) field(number(sample_value(s, stress + k, 5)));
        for (int k = 0; k < 2; ++k) field(number(sample_value(s, displacements + k, 2)));
        t += '\n';
    }
    return t;
}

// Window x 600 in a viewport 800 wide from 0 becomes nx = 0.5. Requiring clip x = nx * w, and the
// same for y, removes the perspective division and leaves two linear equations in x and y, solved
// by Cramer's rule.
bool unproject_to_plane(const view_matrices& m, double wx, double wy, double& x, double& y)
{
    if (m.viewport[2] <= 0 || m.viewport[3] <= 0) return false;
    double c[4][3];
    plane_to_clip(m, c);
    // The pixel's clip x and y over w, solved for the plane point: two linear equations.
    const double nx = (wx - m.viewport[0]) / m.viewport[2] * 2.0 - 1.0;
    const double ny = (wy - m.viewport[1]) / m.viewport[3] * 2.0 - 1.0;
    const double a = c[0][0] - nx * c[3][0], b = c[0][1] - nx * c[3][1], e = -(c[0][2] - nx * c[3][2]);
    const double d = c[1][0] - ny * c[3][0], f = c[1][1] - ny * c[3][1], g = -(c[1][2] - ny * c[3][2]);
    const double det = a * f - b * d;
    // The bound scales with the coefficients, so it measures how nearly parallel the two equations
    // are, whatever the units.
    if (!(std::fabs(det) > 1e-12 * (std::fabs(a) + std::fabs(b)) * (std::fabs(d) + std::fabs(f)))) return false;
    x = (e * f - b * g) / det;
    y = (a * g - e * d) / det;
    const double w = c[3][0] * x + c[3][1] * y + c[3][2];
    // A w of zero or less puts the solution at or behind the eye, although the equations hold
    // there too.
    return w > 0.0 && std::isfinite(x) && std::isfinite(y);
}
