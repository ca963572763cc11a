/* Frame clock for the real program: preloaded into it, it notes the time of
   the first glClear of a frame and, at the buffer swap, waits for the GL work
   (glFinish) and appends "window milliseconds" to the file named by
   FRAME_CLOCK_LOG. The program itself is unchanged. */
#define _GNU_SOURCE
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double frame_start = -1.0;

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

void glClear(GLbitfield mask)
{
    static void (*real)(GLbitfield) = NULL;
    if (real == NULL) real = (void (*)(GLbitfield))dlsym(RTLD_NEXT, "glClear");
    if (frame_start < 0.0) frame_start = now_ms();
    real(mask);
}

void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    static void (*real)(Display*, GLXDrawable) = NULL;
    static FILE* log = NULL;
    if (real == NULL) real = (void (*)(Display*, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
    glFinish();
    const double ms = frame_start < 0.0 ? 0.0 : now_ms() - frame_start;
    real(display, drawable);
    frame_start = -1.0;
    if (log == NULL) {
        const char* name = getenv("FRAME_CLOCK_LOG");
        if (name == NULL || (log = fopen(name, "a")) == NULL) return;
    }
    fprintf(log, "%lu %.3f\n", (unsigned long)drawable, ms);
    fflush(log);
}
