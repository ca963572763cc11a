// What every load of a model computes from the store: the extremes and view
// parameters with qdview.dat (qdparameter), then the colour bands (qdset).
#pragma once
#include "analysis/analysis_state.h"

// Runs both on the model in the store, with their problem lines
// (" Problems with qdparameter", " Problems with qdset") on failure.
void analyse_loaded_model(band_selection bands = all_bands);
