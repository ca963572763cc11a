/*
 * Resets shared state in two steps around a load: flags and choices before it, the orthographic
 * translation after it.
 */
#include "app/reload.h"

#include "analysis/analysis_state.h"
#include "meshview/view_state.h"
#include "model/model_store.h"

void reset_for_reload()
{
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
