/*
 * Lays out the plot of a result along the picked line as segments, texts and curves in pixels,
 * with y growing upwards, and draws nothing itself. current_line_plot collects the samples and
 * band boundaries, or passes a message as the title when there is nothing to plot.
 * layout_line_plot fixes the frame first, then the value ranges, and only then places anything
 * through x_of and y_of, which depend on both.
 */
#include "lineplot/line_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/analysis_state.h"
#include "meshview/contours.h"
#include "meshview/line_tool.h"
#include "meshview/view_state.h"
#include "panel/panel_state.h"

namespace {

constexpr double tick_length = 5.0;
constexpr double faint = 0.45;  // share of a band colour in its boundary line, over the black background
const float axis_rgb[3] = {0.75f, 0.75f, 0.75f};

// Pixel centres: one-pixel lines on them cover whole pixels.
double centre(double v) { return std::floor(v) + 0.5; }

}  // namespace

// Every character takes the same advance, so the width follows from the length. Align 0 starts the
// text at x, 1 centres it there, and other values end it there.
double plot_text::left() const
{
    const double w = plot_char_advance * static_cast<double>(text.size());
    return align == 0 ? x : align == 1 ? x - 0.5 * w : x - w;
}

// Both mappings divide by the range, so the layout must make the two ends differ before they are
// used.
double line_plot::x_of(double d) const { return left + (d - x_min) / (x_max - x_min) * (right - left); }
double line_plot::y_of(double v) const { return bottom + (v - y_min) / (y_max - y_min) * (top - bottom); }

// Rounds the raw spacing up to 1, 2, 5 or 10 times a power of ten. For 0 to 10 with most = 4 the
// raw step 2.5 becomes 5, giving 0, 5 and 10.
std::vector<double> plot_ticks(double lo, double hi, int most)
{
    std::vector<double> t;
    // Written as a negation so that NaN ends here too, along with empty and reversed ranges.
    if (!(hi > lo) || !std::isfinite(hi - lo)) return t;
    const double raw = (hi - lo) / std::max(most, 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double n = raw / magnitude;
    const double step = (n <= 1.0 ? 1.0 : n <= 2.0 ? 2.0 : n <= 5.0 ? 5.0 : 10.0) * magnitude;
    // The slack of a billionth of a step keeps a tick that rounding would push just past either
    // end.
    for (double k = std::ceil(lo / step - 1e-9); k * step <= hi + step * 1e-9; k += 1.0) {
        const double v = k * step;
        t.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);  // no rounding residue beside zero
    }
    return t;
}

std::string plot_label(double v)
{
    char text[32];
    // The comparison turns negative zero into plain zero, so no label reads "-0.000e+00". The
    // padding to ten characters is stripped below.
    std::snprintf(text, sizeof text, "%10.3e", v == 0.0 ? 0.0 : v);
    std::string s = text;
    return s.substr(s.find_first_not_of(' '));
}

// The distances must ascend, as the last one sets the x range. bounds is either null or nine
// values, of which those not finite are ignored.
line_plot layout_line_plot(const std::vector<double>& distances, const std::vector<double>& values,
                           const double* bounds, const std::string& title, int width, int height)
{
    line_plot p;
    p.width = width, p.height = height;
    p.left = centre(12 * plot_char_advance + 10), p.right = centre(width - 48.0);  // room for half the last x label
    p.bottom = centre(48.0), p.top = centre(height - 34.0);
    p.texts.push_back({0.5 * width, height - 20.0, 1, title});
    if (distances.empty()) return p;

    // A line of zero length gets a range of 1, which keeps x_of from dividing by zero.
    p.x_min = 0.0, p.x_max = distances.back() > 0.0 ? distances.back() : 1.0;
    double lo = INFINITY, hi = -INFINITY;
    for (double v : values)
        if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
    if (bounds != nullptr)
        for (int k = 0; k <= 8; ++k)
            if (std::isfinite(bounds[k])) lo = std::min(lo, bounds[k]), hi = std::max(hi, bounds[k]);
    // With no finite value or boundary, lo is still above hi from the infinities they started
    // with.
    if (!(lo <= hi)) lo = 0.0, hi = 1.0;
    // The test is relative to the size of the values. A constant 50 is padded by 5 to 45 and 55,
    // and the margin below makes that 44.6 to 55.4.
    if (!(hi - lo > 1e-12 * std::max(std::fabs(lo), std::fabs(hi)))) {  // a constant: a range around it
        const double pad = lo == 0.0 ? 1.0 : 0.1 * std::fabs(lo);
        lo -= pad, hi += pad;
    }
    const double margin = 0.04 * (hi - lo);
    p.y_min = lo - margin, p.y_max = hi + margin;

    if (bounds != nullptr)
        for (int k = 0; k <= 8; ++k) {
            if (!std::isfinite(bounds[k])) continue;
            // Nine boundaries share eight colours, so the topmost one repeats the last.
            const float* c = band_colors[std::min(k, 7)];  // a boundary in the colour of the band above it
            const double y = centre(p.y_of(bounds[k]));
            p.lines.push_back({p.left, y, p.right, y,
                               {c[0] * static_cast<float>(faint), c[1] * static_cast<float>(faint),
                                c[2] * static_cast<float>(faint)}});
        }
    auto axis = [&](double x0, double y0, double x1, double y1) {
        p.lines.push_back({x0, y0, x1, y1, {axis_rgb[0], axis_rgb[1], axis_rgb[2]}});
    };
    axis(p.left, p.bottom, p.right, p.bottom);
    axis(p.left, p.bottom, p.left, p.top);
    // Allows twelve characters of width per x label, so that neighbours do not run together.
    const int x_room = static_cast<int>((p.right - p.left) / (12 * plot_char_advance));
    for (double t : plot_ticks(p.x_min, p.x_max, std::max(x_room, 2))) {
        const double x = centre(p.x_of(t));
        axis(x, p.bottom, x, p.bottom - tick_length);
        p.texts.push_back({x, p.bottom - tick_length - 12.0, 1, plot_label(t)});
    }
    for (double t : plot_ticks(p.y_min, p.y_max, std::max(static_cast<int>((p.top - p.bottom) / 40.0), 2))) {
        const double y = centre(p.y_of(t));
        axis(p.left - tick_length, y, p.left, y);
        p.texts.push_back({p.left - tick_length - 4.0, y - 4.0, 2, plot_label(t)});
    }
    p.texts.push_back({0.5 * (p.left + p.right), 10.0, 1, "distance from the first end"});

    // Points at the curve being extended, or is null when the next finite value must open a new
    // one. Values 1, 2, NaN, 4 give a curve of two points and another of one, with a gap between.
    // The pointer stays valid because curves grows only while it is null.
    std::vector<double>* run = nullptr;
    for (std::size_t i = 0; i < values.size() && i < distances.size(); ++i) {
        if (!std::isfinite(values[i])) {
            run = nullptr;
            continue;
        }
        if (run == nullptr) run = &p.curves.emplace_back();
        run->push_back(p.x_of(distances[i]));
        run->push_back(p.y_of(values[i]));
    }
    return p;
}

line_plot current_line_plot(int width, int height)
{
    const char* name = component_title(color_choice);
    if (!line_active()) return layout_line_plot({}, {}, nullptr, "No line: press L in the mesh window", width, height);
    if (name == nullptr)
        return layout_line_plot({}, {}, nullptr, "Colour by a result to plot it along the line", width, height);
    const double* nodal = nullptr;
    int stride = 1;
    double levels[7], bounds[9];
    contour_source(color_choice, nodal, stride, levels);
    component_boundaries(color_choice, bounds);
    const std::vector<line_sample>& samples = current_line_samples();
    std::vector<double> d, v;
    // Both lists grow together, one entry per sample, since the layout pairs them by index.
    for (const line_sample& s : samples) d.push_back(s.distance), v.push_back(sample_value(s, nodal, stride));
    const std::string title = std::string(name) + " along the line, " + line_mesh_text();
    return layout_line_plot(d, v, bounds, title, width, height);
}
