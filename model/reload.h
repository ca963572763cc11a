// Loading another model while the windows stay open.
#pragma once

// Resets the load and view state before a reload: both files assumed present,
// the deformed mesh shown alone, linear post file, amplification 1, node,
// element and material 0.
void reset_for_reload();

// Deletes the mesh window's display lists, resets the state, runs the loading
// dialogue with resized allocations and builds the lists again. Runs with the
// mesh window current. Returns 1.
int qdGetNewMesh();
