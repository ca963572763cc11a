// Frame times for measurements: with TELDRA_FRAME_LOG set to a file name,
// every mesh frame is finished (glFinish) and its time in milliseconds is
// appended to that file, one line a frame. Unset, nothing happens.
#pragma once

// Clock reading at the start of a frame (seconds), 0 when not logging.
double frame_log_start();
// Finishes the frame and logs its time since `started`.
void frame_log_end(double started);
