// The plot of the colouring component along the line, laid out without GL:
// axes with ticks and labels in the panel's number format, the band
// boundaries as faint lines in their band colours, the curve broken at gaps,
// the title. Positions are window pixels, x from the left, y from the bottom.
#pragma once
#include <string>
#include <vector>

constexpr int line_plot_width = 640, line_plot_height = 400;  // the window's first size and qdrender's --plot
constexpr double plot_char_advance = 8.0;  // pixels from one character of a plot text to the next

struct plot_text {
    double x = 0.0, baseline = 0.0;  // anchor: left end, centre or right end by align; y of the baseline
    int align = 0;                   // 0 left, 1 centre, 2 right
    std::string text;
    double left() const;             // x of the text's left end, at plot_char_advance a character
};

struct plot_line {
    double x0, y0, x1, y1;
    float rgb[3];
};

struct line_plot {
    int width = 0, height = 0;
    double left = 0, right = 0, bottom = 0, top = 0;  // the plot area's edges
    double x_min = 0, x_max = 1, y_min = 0, y_max = 1;  // distance and value at those edges
    std::vector<plot_line> lines;                 // band lines, then axes and ticks (one pixel wide)
    std::vector<std::vector<double>> curves;      // the curve: x, y pairs, one list between gaps
    std::vector<plot_text> texts;
    double x_of(double distance) const;
    double y_of(double value) const;
};

// The ticks of range lo .. hi: multiples of 1, 2 or 5 times a power of ten,
// at most about `most` of them, each within the range.
std::vector<double> plot_ticks(double lo, double hi, int most);

// A tick label in the panel's number format ("%10.3e", without its padding).
std::string plot_label(double v);

// The plot of `values` (NaN in gaps) at `distances` in a width x height
// window, with the nine band boundaries `bounds` (null: none) and their colours.
line_plot layout_line_plot(const std::vector<double>& distances, const std::vector<double>& values,
                           const double* bounds, const std::string& title, int width, int height);

// The plot of the current line: the component of color_choice on the
// samples of current_line_samples(), titled with the component and the mesh
// sampled. Without a line or a result component it holds only a title that says so.
line_plot current_line_plot(int width, int height);
