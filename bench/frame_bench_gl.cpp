// Frame time of the mesh window: vertex arrays against element-by-element
// immediate drawing, on generated plates of 10,000 to 1,000,000 elements.
// Starts its own Xvfb unless DISPLAY is set; llvmpipe gets two threads.
#include <GL/freeglut.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/analysis_state.h"
#include "meshview/mesh_window.h"
#include "meshview/render.h"
#include "meshview/view_state.h"
#include "model/model_store.h"

namespace {

// Process id of the Xvfb this run forked, or -1 when it has none. With a display given through
// DISPLAY it stays -1, so stop_server leaves that server alone.
pid_t server = -1;

void stop_server()
{
    // The test matters: kill with -1 would signal every process the user may reach. Resetting to
    // -1 afterwards makes a second call do nothing.
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        server = -1;
    }
}

bool start_server()
{
    for (int d = 140; d < 200; ++d) {
        const std::string sock = "/tmp/.X11-unix/X" + std::to_string(d), lock = "/tmp/.X" + std::to_string(d) + "-lock";
        struct stat st;
        // A socket or a lock file marks the number as taken, so the next one is tried.
        if (stat(sock.c_str(), &st) == 0 || stat(lock.c_str(), &st) == 0) continue;
        std::string display = ":";
        display += std::to_string(d);
        server = fork();
        if (server == 0) {
            execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            // Reached only if execlp fails; _exit ends the child without running exit handlers or
            // flushing stdio buffers copied from the parent.
            _exit(127);
        }
        // Polls for the server's socket up to 100 times, 50 ms apart, so the wait is limited to
        // about 5 seconds.
        for (int i = 0; i < 100 && stat(sock.c_str(), &st) != 0; ++i) usleep(50000);
        if (stat(sock.c_str(), &st) != 0) return false;
        setenv("DISPLAY", display.c_str(), 1);
        return true;
    }
    return false;
}

// A plate of nx x ny unit elements with bands varying along x and a small deformation.
void fill_plate(int nx, int ny)
{
    input_flag = post_flag = 1;
    element_count = nx * ny;
    node_count = (nx + 1) * (ny + 1);
    material_count = 1;
    dof_count = 2 * node_count;
    const std::size_t n = node_count;
    qdMemory(&nodal_double_block, store_doubles_needed(), &model_int_block, store_ints_needed(), &material_props, 1,
             &prescribed_block, n + 2, &nodal_result_block, 2 * n);
    qdMemory_gr(&element_strain_bands, &element_stress_bands, element_count);
    layout_store();
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            // Nodes are numbered row by row along x: with nx = 100, i = 3 and j = 2 give m = 205,
            // whose x and y sit at 410 and 411.
            const long m = static_cast<long>(j) * (nx + 1) + i;
            coords_before[2 * m] = i, coords_before[2 * m + 1] = j;
            nodal_displacements[2 * m] = 0.02 * j, nodal_displacements[2 * m + 1] = 0.01 * i;
            coords_after[2 * m] = i + 0.02 * j, coords_after[2 * m + 1] = j + 0.01 * i;
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const long e = static_cast<long>(j) * nx + i;
            // Corners run counter-clockwise from the lower left: element 0 with nx = 100 gets
            // nodes 0, 1, 102, 101.
            const int c[4] = {j * (nx + 1) + i, j * (nx + 1) + i + 1, (j + 1) * (nx + 1) + i + 1, (j + 1) * (nx + 1) + i};
            for (int k = 0; k < 4; ++k) {
                connectivity[4 * e + k] = c[k];
                // The remainder recovers the node's column, and integer division maps it to bands
                // 0 to 7: with nx = 100, column 50 gives 400 / 101 = 3 and column 100 gives 7. All
                // five components share the band.
                for (int p = 0; p < 5; ++p)
                    element_strain_bands[20 * e + 5 * k + p] = element_stress_bands[20 * e + 5 * k + p] =
                        (c[k] % (nx + 1)) * 8 / (nx + 1);
            }
        }
    *force_count = 0;
    qdMemory2_gr(&force_arrow_block, 0);
    layout_force_arrows();
    const double size = std::max(nx, ny);
    // Offsets follow the undeformed size: 400 x 250 gives -200, -125 and -480.
    pos_x = -0.5 * nx, pos_y = -0.5 * ny, pos_z = -1.2 * size;
    ++model_generation;
}

double ms_per_frame(int frames)
{
    // One untimed frame first, so that work done only on the first draw after a change of path or
    // plate stays out of the mean.
    mesh_display();
    glFinish();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        mesh_display();
        // Waits until the GL work is complete; otherwise the clock could stop with drawing still
        // queued.
        glFinish();
    }
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count() / frames;
}

}  // namespace

int main(int argc, char** argv)
{
    // Set before the fork and before any GL context exists, so both a started Xvfb and this
    // process's renderer see it.
    setenv("LP_NUM_THREADS", "2", 1);
    const char* display = std::getenv("DISPLAY");
    if ((display == nullptr || *display == '\0') && !start_server()) {
        std::fprintf(stderr, "frame_bench: could not start Xvfb\n");
        return 1;
    }
    // Registered ahead of glutInit, which may itself call exit on an error.
    std::atexit(stop_server);
    glutInit(&argc, argv);
    glutInitWindowSize(320, 320);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
    mesh_window = glutCreateWindow("TELDRA");
    glutDisplayFunc(mesh_display);
    for (int i = 0; i < 10; ++i) glutMainLoopEvent();
    std::printf("renderer: %s, LP_NUM_THREADS=2, window 320 x 320, solid, colour code 1\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("%10s %8s %14s %14s %7s\n", "elements", "frames/rnd", "arrays ms", "immediate ms", "ratio");

    struct size_case {
        int nx, ny, frames;
    };
    // An optional element count (10000, 100000 or 1000000) runs that size alone.
    const long only = argc > 1 ? std::atol(argv[1]) : 0;
    for (const size_case s : {size_case{100, 100, 30}, size_case{400, 250, 8}, size_case{1000, 1000, 3}}) {
        // Without an argument, or with one that atol reads as 0, all sizes run.
        if (only != 0 && only != static_cast<long>(s.nx) * s.ny) continue;
        fill_plate(s.nx, s.ny);
        color_choice = code_strain_xx;
        after_flag = 1, before_flag = 0, solid_flag = 1, lit_flag = 0, perspective_flag = 1;
        mesh_init();
        mesh_reshape(320, 320);
        // The machine is shared: the best of three alternating rounds is the figure least disturbed by others.
        double arrays = 1e30, immediate = 1e30;
        for (int round = 0; round < 3; ++round) {
            immediate_mesh_path = 0;
            arrays = std::min(arrays, ms_per_frame(s.frames));
            immediate_mesh_path = 1;
            immediate = std::min(immediate, ms_per_frame(s.frames));
        }
        if (GLenum err = glGetError(); err != GL_NO_ERROR) std::printf("GL error 0x%x\n", err);
        // A ratio below 1 means the arrays are faster: 10 ms against 40 ms prints 0.250.
        std::printf("%10d %8d %14.1f %14.1f %7.3f\n", element_count, s.frames, arrays, immediate, arrays / immediate);
        // Shows each finished row at once, even when the output goes to a pipe.
        std::fflush(stdout);
    }
    return 0;
}
