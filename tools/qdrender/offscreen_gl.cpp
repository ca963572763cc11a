/*
 * Brings up a desktop OpenGL context through EGL without a window, gives it a pbuffer to draw
 * into, and copies the pixels back. open() must succeed first, since make_frame() uses the
 * display, config and context it stores, and read_rgb() uses the size that make_frame() records.
 * Each handle goes into its member as soon as it exists, so the destructor can release whatever a
 * failed step left behind.
 */
#include "tools/qdrender/offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdio>

namespace {

// eglGetError reports on the most recent EGL call and resets the code, so this must run before any
// other EGL call follows the failed one.
std::string egl_error(const char* step)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(step) + " failed (EGL error " + code + ")";
}

// The result is 0 when the query fails, because v is then left as it was set.
EGLint attribute(EGLDisplay d, EGLConfig c, EGLint name)
{
    EGLint v = 0;
    eglGetConfigAttrib(d, c, name, &v);
    return v;
}

}  // namespace

OffscreenGL::~OffscreenGL()
{
    EGLDisplay d = static_cast<EGLDisplay>(display_);
    // The context is released from the thread first, since EGL puts off destroying one that is
    // still current. The display goes last because the other calls need it.
    if (context_ != nullptr) {
        eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(d, static_cast<EGLContext>(context_));
    }
    if (surface_ != nullptr) eglDestroySurface(d, static_cast<EGLSurface>(surface_));
    if (d != nullptr) eglTerminate(d);
}

bool OffscreenGL::open(std::string* error)
{
    // Without a display this query lists the client extensions. It gives null where EGL has no
    // such list, so null is tested before the string is built.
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
    // The bound API decides what eglCreateContext makes, and EGL starts out with OpenGL ES, so
    // this must come before the context.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *error = egl_error("eglBindAPI(EGL_OPENGL_API)");
        return false;
    }
    // A pbuffer of 8-bit RGB without alpha and a 24-bit depth buffer: the
    // pixel format of the viewer's window on a 24-bit X screen, so the
    // driver takes the same rasterising paths and the pixels agree.
    const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 24,
                                        EGL_NONE};
    EGLConfig configs[64];
    EGLint found = 0;
    if (!eglChooseConfig(d, config_attributes, configs, 64, &found) || found < 1) {
        *error = egl_error("eglChooseConfig(desktop OpenGL pbuffer, RGB 8 bits, depth 24)");
        return false;
    }
    EGLConfig config = configs[0];
    // The sizes asked for are minimums, so configs[0] may have alpha or deeper colours. Going
    // downwards leaves the first match in EGL's own order: if 2 and 5 both fit, 5 is taken and
    // then replaced by 2. With no match configs[0] stays.
    for (EGLint i = found - 1; i >= 0; --i)
        if (attribute(d, configs[i], EGL_ALPHA_SIZE) == 0 && attribute(d, configs[i], EGL_RED_SIZE) == 8 &&
            attribute(d, configs[i], EGL_SAMPLES) == 0)
            config = configs[i];
    config_ = config;
    max_side_ = attribute(d, config, EGL_MAX_PBUFFER_WIDTH);
    const EGLint max_height = attribute(d, config, EGL_MAX_PBUFFER_HEIGHT);
    if (max_height < max_side_) max_side_ = max_height;
    const EGLint context_attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                         EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext c = eglCreateContext(d, config, EGL_NO_CONTEXT, context_attributes);
    if (c == EGL_NO_CONTEXT) {
        *error = egl_error("eglCreateContext(compatibility profile)");
        return false;
    }
    context_ = c;
    // GL limits can be read only with a current context, and the frame's size is not known yet, so
    // no surface is bound here.
    if (!eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, c)) {
        *error = egl_error("eglMakeCurrent without a surface");
        return false;
    }
    GLint viewport_limit[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport_limit);
    // One limit serves both directions, so the smallest of the four values wins: pbuffers up to
    // 16384 with viewports up to 8192 give 8192.
    if (viewport_limit[0] < max_side_) max_side_ = viewport_limit[0];
    if (viewport_limit[1] < max_side_) max_side_ = viewport_limit[1];
    return true;
}

bool OffscreenGL::make_frame(int width, int height, std::string* error)
{
    EGLDisplay d = static_cast<EGLDisplay>(display_);
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface s = eglCreatePbufferSurface(d, static_cast<EGLConfig>(config_), size);
    if (s == EGL_NO_SURFACE) {
        *error = egl_error(("eglCreatePbufferSurface(" + std::to_string(width) + "x" + std::to_string(height) + ")").c_str());
        return false;
    }
    surface_ = s;
    if (!eglMakeCurrent(d, s, s, static_cast<EGLContext>(context_))) {
        *error = egl_error("eglMakeCurrent with the pbuffer");
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

std::vector<std::uint8_t> OffscreenGL::read_rgb() const
{
    std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    glFinish();
    // GL pads rows to 4 bytes by default. A row 5 pixels wide would then take 16 bytes instead of
    // 15, and the read would run past the end of rgb.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}
