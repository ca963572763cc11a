// An OpenGL context with no window system: EGL on Mesa's surfaceless
// platform, desktop GL in the compatibility profile (so the viewer's
// fixed-function drawing runs unchanged), drawing into a framebuffer object.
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
    // Largest width and height a frame may have (the driver's renderbuffer
    // and viewport limits); valid after open().
    int max_side() const { return max_side_; }
    // A width x height RGBA colour buffer with a 24-bit depth buffer, bound
    // for drawing and reading. False with *error when the driver refuses it.
    bool make_frame(int width, int height, std::string* error);
    // The frame's pixels as RGB rows, bottom row first (as GL reads them).
    std::vector<std::uint8_t> read_rgb() const;
    // The renderer string, for the note on which driver drew the picture.
    std::string renderer() const;

private:
    void* display_ = nullptr;  // EGLDisplay
    void* context_ = nullptr;  // EGLContext
    unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
    int max_side_ = 0;
};
