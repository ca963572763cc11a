/*
 * Does the parts of a reload that make no GL calls. ask_reload_model comes first, since a refusal
 * must leave the shown model intact; reset_for_reload then precedes the load and
 * frame_reloaded_model follows it.
 */
#include "app/reload.h"

#include <cstdio>
#include <string>

#include "analysis/analysis_state.h"
#include "meshview/view_state.h"
#include "model/load_steps.h"
#include "model/model_store.h"

void reset_for_reload()
{
    // qdGetNewMesh must test the old input_flag before this overwrites it, to know whether marker
    // lists exist.
    input_flag = 1;
    post_flag = 1;
    after_flag = 1;
    before_flag = 0;
    chosen_mode = 0;
    amplify_factor = 1.0;
    matl_choice = 0;
    node_choice = 0;
    ele_choice = 0;
}

void frame_reloaded_model()
{
    if (perspective_flag == 0) pos_x = pos_y = 0.0;
}

bool ask_reload_model(typed_model* typed)
{
    std::string problem;
    const typed_refusal refusal = ask_typed_model(typed, &problem);
    const char* const kept = "; the model shown stays (g asks again)";
    switch (refusal) {
    case typed_refusal::none: return true;
    case typed_refusal::no_name: std::printf("No file name given%s\n", kept); break;
    case typed_refusal::cannot_open: std::printf("Can't find file %s%s\n", typed->name.c_str(), kept); break;
    case typed_refusal::bad_counts:
    case typed_refusal::not_imported:
        // The text in kept continues the same line, so a trailing line end has to go first.
        if (!problem.empty() && problem.back() == '\n') problem.pop_back();
        std::printf("%s%s\n", problem.c_str(), kept);
        break;
    }
    std::fflush(stdout);
    return false;
}
