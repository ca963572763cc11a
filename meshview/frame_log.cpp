#include "meshview/frame_log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

std::FILE* log_file = nullptr;
bool looked = false;
unsigned long frames = 0;

}  // namespace

bool frame_log_enabled()
{
    if (!looked) {
        looked = true;
        const char* name = std::getenv("TELDRA_FRAME_LOG");
        if (name != nullptr && *name != '\0') {
            log_file = std::fopen(name, "w");
            if (log_file == nullptr) std::fprintf(stderr, "TELDRA_FRAME_LOG: cannot write %s\n", name);
        }
    }
    return log_file != nullptr;
}

void frame_log_write(double ms)
{
    if (!frame_log_enabled()) return;
    // Wall-clock end of the frame, so that a script can time the load from the program's start.
    const double at = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::fprintf(log_file, "frame %lu ms %.3f at %.6f\n", ++frames, ms, at);
    std::fflush(log_file);
}
