/*
 * Ties the drawn deformation to the clock: each frame rebuilds the shape from the time since
 * animation_start, so a late tick skips ahead instead of slowing the motion.
 */
#include "meshview/animation.h"

#include <cmath>
#include <numbers>

#include "meshview/view_state.h"
#include "model/model_store.h"

double animation_factor(double amplify, double seconds, bool modal)
{
    const double phase = 2.0 * std::numbers::pi * seconds / animation_period;
    // Amplify 10 at 0.5 s gives 10 for a mode, 5 otherwise.
    return modal ? amplify * std::sin(phase) : amplify * 0.5 * (1.0 - std::cos(phase));
}

bool modal_post_file() { return chosen_mode > 0; }

void animation_step(double now)
{
    update_deformed_shape_with(animation_factor(amplify_factor, now - animation_start, modal_post_file()));
}

bool animation_changed(double now)
{
    ++animation_token;
    if (animation_flag == 1) {
        animation_start = now;
        animation_step(now);
        return true;
    }
    update_deformed_shape();
    return false;
}
