/*
 * One pass over the nodes gathers the bounding box and the largest squared displacement, which
 * give the factor; a separate function words it for the console.
 */
#include "analysis/auto_amplify.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double auto_amplification(const double* coords_before, const double* displacements, int node_count)
{
    if (node_count <= 0 || coords_before == nullptr || displacements == nullptr) return 0.0;
    double x0 = coords_before[0], x1 = x0, y0 = coords_before[1], y1 = y0, largest_squared = 0.0;
    for (long n = 0; n < node_count; ++n) {
        const double x = coords_before[2 * n], y = coords_before[2 * n + 1];
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        const double ux = displacements[2 * n], uy = displacements[2 * n + 1];
        largest_squared = std::max(largest_squared, ux * ux + uy * uy);
    }
    const double largest = std::sqrt(largest_squared);
    // A 200 by 50 box with a largest displacement of 4 gives 0.1 * 200 / 4 = 5. When no node moves
    // this divides by zero, and the tests below turn the infinity or NaN into 0.
    const double factor = 0.1 * std::max(x1 - x0, y1 - y0) / largest;
    return largest > 0.0 && std::isfinite(factor) && factor > 0.0 ? factor : 0.0;
}

std::string auto_amplification_line(double factor)
{
    char line[120];
    std::snprintf(line, sizeof line, " Amplification %.6g: the largest displacement is a tenth of the model's size",
                  factor);
    return line;
}
