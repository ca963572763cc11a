// Screen.tga and Screen.png: the mesh window as the view state shows it now.
#include <GL/freeglut.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "meshview/mesh_window.h"
#include "meshview/png_image.h"
#include "meshview/render.h"
#include "meshview/tga.h"
#include "meshview/view_state.h"
#include "model/safe_write.h"

namespace {

// The w x h pixels of the mesh window's frame, bottom row first; false when
// the buffer cannot be had (the message names `file`).
bool read_frame_pixels(int w, int h, std::vector<std::uint8_t>& rgb, const char* file)
{
    try {
        rgb.assign(3 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    } catch (const std::bad_alloc&) {
        std::printf(" Not enough memory to save %s \n", file);
        return false;
    }
    // The back buffer is undefined after a swap: draw the frame again so the
    // file shows the current view state, then read it before any swap.
    const int previous = glutGetWindow();
    if (mesh_window != 0 && previous != mesh_window) glutSetWindow(mesh_window);
    draw_mesh_frame();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (w > 0 && h > 0) glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    if (previous != 0 && previous != glutGetWindow()) glutSetWindow(previous);
    return true;
}

}  // namespace

void screen_dump(int width, int height)
{
    const int w = tga_side(width), h = tga_side(height);
    std::vector<std::uint8_t> rgb;
    if (!read_frame_pixels(w, h, rgb, "Screen.tga")) return;

    // Through a temporary file: a failed write leaves the previous capture whole.
    const std::vector<std::uint8_t> bytes = tga_bytes(w, h, rgb.data());
    std::string error;
    if (!write_file_atomically("Screen.tga", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                               &error))
        std::printf("Could not save the picture: %s; any earlier Screen.tga is kept\n", error.c_str());
}

void screen_dump_png(int width, int height)
{
    // The same pixels as Screen.tga: both sides rounded down to multiples of 4.
    const int w = tga_side(width), h = tga_side(height);
    std::vector<std::uint8_t> rgb;
    if (!read_frame_pixels(w, h, rgb, "Screen.png")) return;
    std::string error;
    const std::vector<std::uint8_t> bytes = png_bytes(w, h, flip_rows(w, h, rgb.data()).data(), &error);
    if (bytes.empty() ||
        !write_file_atomically("Screen.png", {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, &error)) {
        std::printf(" Could not save Screen.png: %s \n", error.c_str());
        std::fflush(stdout);
    }
}
