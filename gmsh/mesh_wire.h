// An ImportMesh (or the message of a failed read) sent whole through a pipe,
// from the process that read the file to the one that asked: Gmsh reads in
// a child process of its own, so that a file that makes it crash or run out
// of memory ends that child and not the program.
#pragma once

#include <string>

#include "import/import_mesh.h"

// Writes the outcome of a read to `fd`; false when the pipe broke.
bool send_mesh(int fd, bool ok, const ImportMesh& mesh, const std::string& error);

// Reads what send_mesh wrote into *ok and *mesh or *error; false when the
// stream ended early (the sender died) or holds something else. Memory
// grows with the bytes received, whatever counts a broken stream gives.
bool receive_mesh(int fd, bool* ok, ImportMesh* mesh, std::string* error);
