// Placeholder analysis until qdparameter, qdviewreader and qdset land.
#include "analysis/analysis_state.h"

int qdparameter(const double*, const double*, const double*, const double*) { return 1; }
void qdviewreader() {}
int qdset(boundary_set, const int*, const double*, const double*, double*, const double*, int*, const double*,
          int*, const double*, int*)
{
    return 1;
}
