/*
 * Times mesh frames when an environment variable names a log file, and otherwise writes nothing:
 * the start call hands back a steady-clock reading, which the end call subtracts once GL has
 * finished.
 */
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "meshview/frame_log.h"

namespace {

std::FILE* log_file()
{
    // Initialised once, so the file is opened and emptied a single time and a failed open warns
    // just once.
    static std::FILE* file = [] {
        const char* name = std::getenv("TELDRA_FRAME_LOG");
        if (name == nullptr || *name == '\0') return static_cast<std::FILE*>(nullptr);
        std::FILE* f = std::fopen(name, "w");
        if (f == nullptr) std::fprintf(stderr, "TELDRA_FRAME_LOG: cannot write %s\n", name);
        return f;
    }();
    return file;
}

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

unsigned long frames = 0;

}  // namespace

double frame_log_start() { return log_file() ? now() : 0.0; }

void frame_log_end(double started)
{
    std::FILE* f = log_file();
    if (f == nullptr) return;
    // Timed to the end of the GL work, not to when the driver took the commands.
    glFinish();
    const double ms = 1000.0 * (now() - started);
    // Wall clock, since a steady-clock reading has no fixed relation to calendar time.
    const double at =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::fprintf(f, "frame %lu ms %.3f at %.6f\n", ++frames, ms, at);
    std::fflush(f);
}
