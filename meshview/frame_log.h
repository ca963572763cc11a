// Frame times for measurements: with TELDRA_FRAME_LOG set to a file name,
// every mesh frame is finished (glFinish, before its buffers are swapped) and one line
// "frame N ms T at S" is written to that file (made anew by each run): the
// frame's number, its time in milliseconds, and the seconds since the epoch
// at its end, so that a script can also time the load from the program's
// start. Unset or empty, nothing is timed or written.
#pragma once

// Clock reading at the start of a frame (seconds), 0 when not logging.
double frame_log_start();
// Finishes the frame and logs its time since `started`.
void frame_log_end(double started);
