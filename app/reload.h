// Loading another model while the windows stay open.
#pragma once

// Resets the load and view state before a reload: both files assumed present,
// the deformed mesh shown alone, linear post file, amplification 1, node,
// element and material 0.
void reset_for_reload();

// Frames the model just loaded as the view reset "v" does in the mode in
// force: the orthographic box of the new model looks at the model where it
// lies, so the centring translation is dropped there. The projection itself
// is loaded by the caller.
void frame_reloaded_model();

struct typed_model;

// The reload's file-name dialogue (ask_typed_model). A refusal (the end of
// input, a name that cannot be opened, an unusable counts line) is said in
// one line and returns false, with nothing changed.
bool ask_reload_model(typed_model* typed);

// Runs the loading dialogue first; when it is refused, returns 1 with the
// model shown left as it was. Otherwise deletes the mesh window's display
// lists, resets the state, loads the files with resized allocations, builds
// the lists again and loads the projection with the new model's parameters.
// Runs with the mesh window current. Returns 1.
int qdGetNewMesh();
