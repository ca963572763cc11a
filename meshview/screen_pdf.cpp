// Screen.pdf: the mesh window as the last frame drew it, as vector graphics.
#include <cstdio>
#include <string>

#include "meshview/mesh_window.h"
#include "meshview/vector_file.h"
#include "meshview/vector_scene.h"
#include "meshview/view_state.h"

void screen_dump_pdf(int width, int height)
{
    // The transform of the frame on screen; one made for the window's size
    // when no frame of that size has been drawn yet.
    const bool drawn = frame_matrices.valid && frame_matrices.viewport[0] == 0 && frame_matrices.viewport[1] == 0 &&
                       frame_matrices.viewport[2] == width && frame_matrices.viewport[3] == height;
    vector_scene scene;
    add_mesh_frame(scene, drawn ? frame_matrices : mesh_view_matrices(width, height));
    std::string error;
    if (!write_vector_picture(scene, picture_format::pdf, "Screen.pdf", &error))
        std::printf(" Could not save Screen.pdf: %s \n", error.c_str());
    else
        std::printf(" Screen.pdf saved\n");
    std::fflush(stdout);
}
