// Values along a line across a 1000 x 1000 element plate (1,000,000
// elements): building the grid of buckets over the deformed shape (once per
// shape), and sampling a diagonal line of 200 and of 100,000 points with it
// (the work of a new line, a new component needs none).
#include <benchmark/benchmark.h>

#include <vector>

#include "meshview/line_probe.h"
#include "bench/million_plate.h"

namespace {

void line_grid(benchmark::State& state)
{
    const MillionPlate& p = million_plate();
    element_grid g;
    for (auto _ : state) {
        build_element_grid(p.model.connectivity.data(), p.model.element_count, p.model.node_count, p.after.data(), g);
        benchmark::DoNotOptimize(g.items.data());
    }
    state.counters["buckets"] = static_cast<double>(g.nx) * g.ny;
    state.counters["elements"] = p.model.element_count;
}
BENCHMARK(line_grid)->Unit(benchmark::kMillisecond)->UseRealTime();

void line_sampling(benchmark::State& state)
{
    const MillionPlate& p = million_plate();
    element_grid g;
    build_element_grid(p.model.connectivity.data(), p.model.element_count, p.model.node_count, p.after.data(), g);
    const line_segment diagonal{0.01, 0.01, 9.99, 4.99};  // corner to corner of the 10 x 5 plate
    const int points = static_cast<int>(state.range(0));
    int inside = 0;
    for (auto _ : state) {
        const std::vector<line_sample> s =
            sample_line(g, p.model.connectivity.data(), p.model.node_count, diagonal, points);
        inside = 0;
        for (const line_sample& x : s) inside += x.element >= 0;
        benchmark::DoNotOptimize(inside);
    }
    state.counters["inside"] = inside;
}
BENCHMARK(line_sampling)->Arg(200)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
