#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "meshview/frame_log.h"

namespace {

std::FILE* log_file()
{
    static std::FILE* file = [] {
        const char* name = std::getenv("TELDRA_FRAME_LOG");
        return name && *name ? std::fopen(name, "a") : nullptr;
    }();
    return file;
}

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

double frame_log_start() { return log_file() ? now() : 0.0; }

void frame_log_end(double started)
{
    std::FILE* f = log_file();
    if (f == nullptr) return;
    glFinish();
    std::fprintf(f, "%.3f\n", 1000.0 * (now() - started));
    std::fflush(f);
}
