#include "tools/qdrender/offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

namespace {

// Framebuffer objects are core since GL 3.0 and not exported by every libGL:
// looked up through EGL once a context is current.
PFNGLGENFRAMEBUFFERSPROC gen_framebuffers = nullptr;
PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = nullptr;
PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers = nullptr;
PFNGLGENRENDERBUFFERSPROC gen_renderbuffers = nullptr;
PFNGLBINDRENDERBUFFERPROC bind_renderbuffer = nullptr;
PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers = nullptr;
PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage = nullptr;
PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status = nullptr;

template <typename F>
bool look_up(F& f, const char* name)
{
    f = reinterpret_cast<F>(eglGetProcAddress(name));
    return f != nullptr;
}

std::string egl_error(const char* step)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(step) + " failed (EGL error " + code + ")";
}

}  // namespace

OffscreenGL::~OffscreenGL()
{
    EGLDisplay d = static_cast<EGLDisplay>(display_);
    if (context_ != nullptr) {
        if (framebuffer_ != 0) {
            delete_framebuffers(1, &framebuffer_);
            delete_renderbuffers(1, &colour_);
            delete_renderbuffers(1, &depth_);
        }
        eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(d, static_cast<EGLContext>(context_));
    }
    if (d != nullptr) eglTerminate(d);
}

bool OffscreenGL::open(std::string* error)
{
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (client == nullptr || std::string(client).find("EGL_MESA_platform_surfaceless") == std::string::npos) {
        *error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless); install libegl-mesa0";
        return false;
    }
    auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_display == nullptr) {
        *error = "EGL lacks eglGetPlatformDisplayEXT";
        return false;
    }
    EGLDisplay d = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY) {
        *error = egl_error("eglGetPlatformDisplayEXT(surfaceless)");
        return false;
    }
    display_ = d;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor)) {
        *error = egl_error("eglInitialize");
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *error = egl_error("eglBindAPI(EGL_OPENGL_API)");
        return false;
    }
    // The default surface type is a window, which this platform has none of.
    const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                        EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(d, config_attributes, &config, 1, &found) || found < 1) {
        *error = egl_error("eglChooseConfig(desktop OpenGL, RGB 8 bits, depth 24)");
        return false;
    }
    const EGLint context_attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                         EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext c = eglCreateContext(d, config, EGL_NO_CONTEXT, context_attributes);
    if (c == EGL_NO_CONTEXT) {
        *error = egl_error("eglCreateContext(compatibility profile)");
        return false;
    }
    context_ = c;
    if (!eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, c)) {
        *error = egl_error("eglMakeCurrent without a surface");
        return false;
    }
    if (!look_up(gen_framebuffers, "glGenFramebuffers") || !look_up(bind_framebuffer, "glBindFramebuffer") ||
        !look_up(delete_framebuffers, "glDeleteFramebuffers") || !look_up(gen_renderbuffers, "glGenRenderbuffers") ||
        !look_up(bind_renderbuffer, "glBindRenderbuffer") ||
        !look_up(delete_renderbuffers, "glDeleteRenderbuffers") ||
        !look_up(renderbuffer_storage, "glRenderbufferStorage") ||
        !look_up(framebuffer_renderbuffer, "glFramebufferRenderbuffer") ||
        !look_up(check_framebuffer_status, "glCheckFramebufferStatus")) {
        *error = "the OpenGL driver has no framebuffer objects";
        return false;
    }
    GLint renderbuffer_limit = 0, viewport_limit[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer_limit);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport_limit);
    max_side_ = renderbuffer_limit;
    if (viewport_limit[0] < max_side_) max_side_ = viewport_limit[0];
    if (viewport_limit[1] < max_side_) max_side_ = viewport_limit[1];
    return true;
}

bool OffscreenGL::make_frame(int width, int height, std::string* error)
{
    if (framebuffer_ == 0) {
        gen_framebuffers(1, &framebuffer_);
        gen_renderbuffers(1, &colour_);
        gen_renderbuffers(1, &depth_);
    }
    bind_framebuffer(GL_FRAMEBUFFER, framebuffer_);
    bind_renderbuffer(GL_RENDERBUFFER, colour_);
    renderbuffer_storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    bind_renderbuffer(GL_RENDERBUFFER, depth_);
    renderbuffer_storage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const GLenum status = check_framebuffer_status(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04x", status);
        *error = "the driver cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
                 " frame (framebuffer status " + code + ")";
        return false;
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    width_ = width;
    height_ = height;
    return true;
}

std::vector<std::uint8_t> OffscreenGL::read_rgb() const
{
    std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

std::string OffscreenGL::renderer() const
{
    const GLubyte* r = glGetString(GL_RENDERER);
    return r != nullptr ? reinterpret_cast<const char*>(r) : "";
}
