// Contour lines of a 1000 x 1000 element plate (1,002,001 nodes): extracting
// the segments of the seven inner band boundaries, and placing them on the
// deformed coordinates (the work of a change of amplification).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "meshview/contours.h"
#include "bench/million_plate.h"

namespace {

// Boundaries 1 to 7 of component `offset` of a five-value nodal result.
std::vector<double> levels(const std::vector<double>& values, int offset)
{
    double lo = 1e300, hi = -1e300;
    for (std::size_t i = offset; i < values.size(); i += 5) lo = std::min(lo, values[i]), hi = std::max(hi, values[i]);
    std::vector<double> b;
    double bound = lo;
    for (int k = 1; k <= 7; ++k) b.push_back(bound += (hi - lo + 1.0e-20) * 0.125);
    return b;
}

// Stress xx of the cantilever (curved lines) and stress xy (lines along the plate).
void extract(benchmark::State& state)
{
    const MillionPlate& p = million_plate();
    const int offset = static_cast<int>(state.range(0));
    const std::vector<double> lv = levels(p.results.stress, offset);
    contour_set set;
    for (auto _ : state) {
        extract_contours(p.model.connectivity.data(), p.model.element_count, p.model.node_count,
                         p.results.stress.data() + offset, 5, lv.data(), 7, set);
        benchmark::DoNotOptimize(set.points.data());
    }
    state.counters["segments"] = static_cast<double>(set.points.size() / 2);
    state.counters["elements"] = p.model.element_count;
}
BENCHMARK(extract)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void place(benchmark::State& state)
{
    const MillionPlate& p = million_plate();
    const std::vector<double> lv = levels(p.results.stress, 0);
    contour_set set;
    extract_contours(p.model.connectivity.data(), p.model.element_count, p.model.node_count,
                     p.results.stress.data(), 5, lv.data(), 7, set);
    std::vector<double> xy;
    for (auto _ : state) {
        contour_positions(set, p.after.data(), xy);
        benchmark::DoNotOptimize(xy.data());
    }
    state.counters["segments"] = static_cast<double>(set.points.size() / 2);
}
BENCHMARK(place)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
