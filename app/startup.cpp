#include "app/startup.h"

#include <cstdio>

#include "analysis/analysis_state.h"
#include "analysis/load_analysis.h"
#include "app/arguments.h"
#include "meshview/mesh_arrays.h"
#include "meshview/view_state.h"
#include "model/load_steps.h"
#include "model/model_store.h"
#include "model/steps.h"

namespace {

// What every load does once the files are in the store: the meshes drawn
// first, the drawing's indices started, qdparameter and qdset.
int finish_load(band_selection bands)
{
    // The deformed mesh first; a missing file has no mesh to show: the other one is drawn.
    after_flag = post_flag == 0 ? 0 : 1;
    before_flag = post_flag == 0 ? 1 : 0;
    // The drawing's indices need only the connectivity: made beside the
    // analysis and the opening of the windows.
    start_early_indices();
    analyse_loaded_model(bands);
    find_model_steps();

    ++model_generation;
    std::fflush(stdout);
    return 1;
}

}  // namespace

int load_model(bool reload, band_selection bands)
{
    wait_early_indices();  // it reads the store the files are loaded into
    load_model_files(reload);
    return finish_load(bands);
}

int load_typed_model(typed_model& typed, band_selection bands)
{
    wait_early_indices();
    load_typed_files(true, typed);
    return finish_load(bands);
}

void load_model_with_answers(const teldra_arguments& args)
{
    data_echo = args.quiet ? 0 : 1;
    console_answers = args.answers;
    load_model(false);
    // Typed on one line, a spare word would wait for the next question; from
    // the command line it is not kept for a question it was not meant for.
    if (!console_answers.empty())
        std::printf("The mode %s of the command line is not used: %s has no mode question.\n",
                    console_answers.front().c_str(), args.answers.front().c_str());
    console_answers.clear();
    std::fflush(stdout);
}
