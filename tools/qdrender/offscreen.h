// An OpenGL context with no window system: EGL on Mesa's surfaceless
// platform, desktop GL in the compatibility profile (so the viewer's
// fixed-function drawing runs unchanged), drawing into a pbuffer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class OffscreenGL {
public:
    OffscreenGL() = default;
    ~OffscreenGL();
    OffscreenGL(const OffscreenGL&) = delete;
    OffscreenGL& operator=(const OffscreenGL&) = delete;

    // Creates the context and makes it current. False with *error saying
    // which step failed.
    bool open(std::string* error);
    // Largest width and height a frame may have (the driver's pbuffer and
    // viewport limits); valid after open().
    int max_side() const { return max_side_; }
    // A width x height RGB pbuffer with a 24-bit depth buffer, made current
    // for drawing and reading. Once only. False with *error when the driver refuses it.
    bool make_frame(int width, int height, std::string* error);
    // The frame's pixels as RGB rows, bottom row first (as GL reads them).
    std::vector<std::uint8_t> read_rgb() const;

private:
    void* display_ = nullptr;  // EGLDisplay
    void* context_ = nullptr;  // EGLContext
    void* config_ = nullptr;   // EGLConfig
    void* surface_ = nullptr;  // EGLSurface
    int width_ = 0, height_ = 0;
    int max_side_ = 0;
};
