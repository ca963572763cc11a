// Developer aid: the time of every mesh-window frame, appended to the file
// named by TELDRA_FRAME_LOG. Unset or empty, nothing is timed or written and
// the frame is drawn exactly as without it.
#pragma once

// True when TELDRA_FRAME_LOG names a file that could be opened (checked once).
bool frame_log_enabled();

// One line "frame N ms T at S\n" for a frame that took `ms` milliseconds and
// ended S seconds after the epoch, flushed at once so that a benchmark reading
// the file sees every frame as soon as it is swapped.
void frame_log_write(double ms);
