// Screen.tga: the mesh window as the view state shows it now.
#include <GL/freeglut.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "meshview/mesh_window.h"
#include "meshview/render.h"
#include "meshview/tga.h"
#include "meshview/view_state.h"
#include "model/safe_write.h"

void screen_dump(int width, int height)
{
    const int w = tga_side(width), h = tga_side(height);
    std::vector<std::uint8_t> rgb;
    try {
        rgb.assign(3 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    } catch (const std::bad_alloc&) {
        std::printf(" Not enough memory to save Screen.tga \n");
        return;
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

    // Through a temporary file: a failed write leaves the previous capture whole.
    const std::vector<std::uint8_t> bytes = tga_bytes(w, h, rgb.data());
    std::string error;
    if (!write_file_atomically("Screen.tga", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                               &error))
        std::printf("Could not save the picture: %s; any earlier Screen.tga is kept\n", error.c_str());
}
