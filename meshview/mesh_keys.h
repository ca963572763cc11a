// The mesh window's keys, arrow keys and pop-up menu as operations on the view
// state. The GL callbacks run these and then do the GL work they ask for.
#pragma once
#include <string>

// GL work a key leaves for its callback, in this order: exit (without the
// closing steps), reload, reshape, mesh_init, animation, screen captures; then the closing
// steps (update_before_plain and a redisplay of the mesh window).
struct key_outcome {
    bool quit = false;     // end the program with exit_status, no closing steps
    int exit_status = 0;   // status for quit
    bool reload = false;   // qdGetNewMesh, " Problems with qdGetNewMesh\n" on 0
    bool reshape = false;  // mesh_reshape with the current window size
    bool reinit = false;   // mesh_init
    bool capture = false;  // screen_dump with the current window size
    bool capture_png = false;  // screen_dump_png with the current window size
    bool animate = false;      // animation_flag changed: start or stop the animation
};

// Performs the action of one ASCII key on the view state. Prompts ("e", "m",
// "n") and the re-reading of qdview.dat ("h") happen here on the console.
key_outcome apply_key(unsigned char key);

// The closing steps of every key that does not end the program, except the
// redisplay request, which belongs to the GL callback.
void finish_key();

// Arrow keys: the toolkit's codes for left, up, right and down.
constexpr int arrow_left = 100, arrow_up = 101, arrow_right = 102, arrow_down = 103;
// Moves the model by one step for an arrow key; other codes change nothing.
void apply_arrow(int code);

// Pop-up menu values, in the order of its entries.
enum : int { menu_jump_node = 1, menu_jump_ele = 2, menu_jump_matl = 3, menu_reparam = 4, menu_quit = 5 };
constexpr int menu_entry_count = 5;
extern const char* const menu_labels[menu_entry_count];  // entry texts for values 1 to 5

// Performs a menu entry; only "Quit" asks for anything (quit with status 0).
key_outcome apply_menu(int value);

// Re-reads qdview.dat and recomputes the colour bands with the arguments of
// start-up; prints " Problems with qdset \n" when qdset fails. False, with
// the settings and bands as they were, when the file cannot be used: its
// problem goes to *problem when given, else to the console.
bool reread_view_parameters(std::string* problem = nullptr);
