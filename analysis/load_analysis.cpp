/*
 * Runs both analysis steps on the store's arrays, the second even after the first fails.
 */
#include "analysis/load_analysis.h"

#include <cstdio>

#include "model/model_store.h"

void analyse_loaded_model(band_selection bands)
{
    if (!qdparameter(coords_after, nodal_strain, nodal_stress, nodal_displacements))
        std::printf(" Problems with qdparameter \n");
    // Must come second: the bands and arrow lengths use the extremes and reference_length that
    // qdparameter sets.
    if (!qdset(current_boundary_set(), connectivity, coords_after, nodal_forces, force_arrow_vectors, nodal_strain,
               element_strain_bands, nodal_stress, element_stress_bands, nodal_displacements,
               nodal_displacement_bands, bands))
        std::printf(" Problems with qdset \n");
}
