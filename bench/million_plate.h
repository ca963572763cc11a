// The 1000 x 1000 element plate (1,002,001 nodes) of the contour and line
// benchmarks, made once per run: the model, its static results and the
// deformed coordinates at amplification 1.
#pragma once
#include <vector>

#include "tools/qdgen.h"

struct MillionPlate {
    PlateModel model;
    PlateResults results;
    std::vector<double> after;
};

inline const MillionPlate& million_plate()
{
    static const MillionPlate p = [] {
        PlateSpec spec;
        spec.nx = spec.ny = 1000;
        MillionPlate q{build_plate(spec), plate_results(spec, 0), {}};
        q.after = q.model.coords;
        for (std::size_t i = 0; i < q.after.size(); ++i) q.after[i] += q.results.displacement[i];
        return q;
    }();
    return p;
}
