// The outline of a 1000 x 1000 element plate made for a new shape: finding the
// elements under their own outline and joining the edges left as lines, with
// the plate 200 pixels wide (every element covered) and zoomed in until none
// is, against joining every edge (the work of a new shape before).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/million_plate.h"
#include "meshview/mesh_arrays.h"
#include "meshview/outline_cover.h"

namespace {

struct plate_outline {
    mesh_indices indices;
    std::vector<float> xy;
    float width = 0;  // of the plate in model units
};

const plate_outline& outline_plate()
{
    static const plate_outline o = [] {
        const MillionPlate& p = million_plate();
        plate_outline q;
        build_mesh_indices(p.model.connectivity.data(), p.model.element_count, p.model.node_count, q.indices);
        q.xy.assign(p.after.begin(), p.after.end());
        float x0 = q.xy[0], x1 = q.xy[0];
        for (std::size_t i = 0; i < q.xy.size(); i += 2) x0 = std::min(x0, q.xy[i]), x1 = std::max(x1, q.xy[i]);
        q.width = x1 - x0;
        return q;
    }();
    return o;
}

// Arg: pixels across the plate (0: no cover, every edge joined).
void cover_and_join(benchmark::State& state)
{
    const plate_outline& o = outline_plate();
    const MillionPlate& p = million_plate();
    const double pixel = state.range(0) > 0 ? o.width / static_cast<double>(state.range(0)) : 0.0;
    outline_cover cover;
    join_work work;
    std::vector<unsigned> lines;
    for (auto _ : state) {
        find_outline_cover(o.indices, p.model.connectivity.data(), o.xy.data(), p.model.node_count, pixel, cover);
        join_straight_edges(drawn_edges(o.indices, cover), o.xy.data(), p.model.node_count, lines, work, pixel / 32);
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["covered"] = static_cast<double>(cover.covered);
    state.counters["lines"] = static_cast<double>(lines.size() / 2);
}
BENCHMARK(cover_and_join)->Arg(0)->Arg(200)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
