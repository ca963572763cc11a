// The key "t": the deformation drawn as a motion. Each tick of the toolkit's
// timer rebuilds the deformed shape with a factor that follows the clock;
// the colour bands stay those of the result.
#pragma once

constexpr double animation_period = 2.0;  // seconds of one cycle
constexpr int animation_tick_ms = 33;     // timer interval: about 30 frames a second at most

// The drawn amplification `seconds` after the start, for the amplification
// `amplify`: a mode swings both ways, amplify * sin(2 pi t / T); a static
// result grows from 0 to amplify and back, amplify * (1 - cos(2 pi t / T)) / 2.
double animation_factor(double amplify, double seconds, bool modal);

// True when the loaded post file is a mode shape.
bool modal_post_file();

// One frame of the animation at clock time `now` (seconds): the deformed shape
// for animation_factor(amplify_factor, now - animation_start, ...).
void animation_step(double now);

// Starting and stopping, by animation_flag (set by the key): start records
// the clock; stop puts the shape back at amplify_factor. Both bump
// animation_token. Returns true when a timer must be started.
bool animation_changed(double now);

// The toolkit part: runs animation_changed on the toolkit's clock and keeps
// the timer going while the animation runs.
void animation_toggled();
// Re-applies the current frame after a key changed the shape (amplification).
void animation_refresh();
