// Placeholder mesh window input until the real handlers land.
#include <cstdlib>

#include "meshview/mesh_window.h"

void mesh_keyboard(unsigned char key, int, int)
{
    if (key == 27) std::exit(0);
    if (key == 'q') std::exit(1);
}
void mesh_special(int, int, int) {}
void mesh_mouse(int, int, int, int) {}
void mesh_motion(int, int) {}
void menu_select(int value)
{
    if (value == 5) std::exit(0);
}
void menu_init() {}
