/*
 * Moves the mesh window from one step of the loaded model to another and scales its displacements
 * to a visible size. A step change checks the target number, saves the view globals, loads and
 * analyses the step, then puts the view back and renews the shape. Everything passes through
 * globals shared with the rest of the viewer, so the order of these calls matters. Refused
 * requests return before the shown step or the factor changes.
 */
#include "meshview/step_view.h"

#include <cstdio>

#include "analysis/analysis_state.h"
#include "analysis/auto_amplify.h"
#include "analysis/load_analysis.h"
#include "meshview/mesh_arrays.h"
#include "meshview/view_state.h"
#include "model/model_store.h"
#include "model/steps.h"

void (*panel_follows)() = nullptr;

namespace {

// One console line: " " and the two parts.
void say(const char* first, const std::string& second = {})
{
    std::printf(" %s%s\n", first, second.c_str());
    std::fflush(stdout);
}

// What a load sets but a step keeps: where the user has put the model.
struct kept_view {
    double pos[3];
    double box[5];
    int width, height;

    static kept_view now()
    {
        return {{pos_x, pos_y, pos_z}, {ortho_left, ortho_right, ortho_bottom, ortho_top, ortho_near}, mesh_width,
                mesh_height};
    }
    void restore() const
    {
        pos_x = pos[0], pos_y = pos[1], pos_z = pos[2];
        ortho_left = box[0], ortho_right = box[1], ortho_bottom = box[2], ortho_top = box[3], ortho_near = box[4];
        mesh_width = width, mesh_height = height;
    }
};

}  // namespace

bool step_by(int delta)
{
    if (!model_steps) {
        say("This model has no steps to go through (Page Down and Page Up step through the modes of modal data)");
        return false;
    }
    // Step 0 is the static post file, so from there a delta of 1 gives k = 1, the first step,
    // while -1 gives -1 and is refused below.
    const int k = shown_step + delta;
    if (k < 1 && shown_step == 0) {
        say("The static post file is shown; Page Down shows ", model_steps->label(1));
        return false;
    }
    // With 5 steps, going on from step 5 gives k = 6 and stops here, before anything is loaded.
    if (k < 1 || k > model_steps->count()) {
        say(model_steps->label(shown_step).c_str(), delta > 0 ? " is the last" : " is the first");
        return false;
    }
    // Copied before the load and put back only after the analysis, since either may overwrite
    // these globals.
    const kept_view view = kept_view::now();
    wait_early_indices();  // it reads the store that the step replaces
    if (!model_steps->load(k)) {
        say(shown_step == 0 ? "The static post file" : model_steps->label(shown_step).c_str(), " stays");
        return false;
    }
    shown_step = k;
    analyse_loaded_model();
    view.restore();
    // The store holds the step's shape at factor 1, as after a load.
    if (amplify_factor != 1.0)
        update_deformed_shape();
    else
        ++shape_generation;
    ++band_generation;
    say("Showing ", model_steps->label(k));
    return true;
}

std::string mesh_window_title()
{
    const std::string label = shown_step_label();
    return label.empty() ? "TELDRA" : "TELDRA - " + label;
}

void amplify_auto()
{
    if (post_flag == 0) {
        say("There is no post file: no displacements to amplify");
        return;
    }
    const double factor = auto_amplification(coords_before, nodal_displacements, node_count);
    if (factor <= 0.0) {
        say("No node moves: the amplification stays");
        return;
    }
    // The update takes no arguments, so the new factor and flag must be in place before it runs.
    amplify_factor = factor;
    after_flag = 1;
    update_deformed_shape();
    std::printf("%s\n", auto_amplification_line(factor).c_str());
    std::fflush(stdout);
}
