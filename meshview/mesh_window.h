// Callbacks and GL set-up of the mesh window, registered by start-up. The
// GL-only drawing they wrap is declared in meshview/render.h.
#pragma once
#include "meshview/render.h"

// set_mesh_gl_state, then a redisplay request for the current window.
void mesh_init();
void mesh_display();
void mesh_keyboard(unsigned char key, int x, int y);
void mesh_special(int key, int x, int y);
void mesh_mouse(int button, int state, int x, int y);
void mesh_motion(int x, int y);
void menu_init();
void menu_select(int value);

// Saves the mesh window as Screen.tga, width and height rounded down to multiples of 4.
void screen_dump(int width, int height);
// Saves the same pixels, upright, as Screen.png (written whole or not at all).
void screen_dump_png(int width, int height);
// Saves the window of width x height pixels as the last frame drew it as
// Screen.pdf, vector graphics (written whole or not at all). Needs no GL.
void screen_dump_pdf(int width, int height);
