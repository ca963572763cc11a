// A front end whose readers live in a module of their own (VTK, Gmsh, XDMF:
// libraries of hundreds of shared objects that a CalculiX job or the
// viewer's own files never need). The shipped programs load such a module
// only when a file of its formats is opened; the tests link it directly.
#pragma once

#include <cstddef>
#include <string>

#include "import/import_mesh.h"

struct FrontEndReader {
    const char* name;   // the format table's name of it: "vtu"
    ImportReader read;
};

// What a module gives the program that loads it.
struct FrontEnd {
    const char* build;               // front_end_build() of the build that made it
    const FrontEndReader* readers;
    std::size_t count;               // entries of `readers`
};

// The project's version, the compiler's and a digest of the headers the
// readers share with the program (the mesh and this interface): a module
// is used only by a program of the same build of them.
const char* front_end_build();

// The entry point of the module of front end NAME, exported by it:
// extern "C" const FrontEnd* teldra_front_end_NAME().
#define TELDRA_FRONT_END(NAME) extern "C" __attribute__((visibility("default"))) const FrontEnd* teldra_front_end_##NAME()

// The front end named `module` ("vtk", "gmsh", "xdmf"), loaded on its first
// use, for reading `path` as a `format` (the format table's name). Null
// with *error saying, in the reader's words, which module could not be
// used and why. Two ways to provide it: import/front_end_loader.cpp (the
// programs) and import/front_ends_linked.cpp (tests).
const FrontEnd* front_end(const char* module, const std::string& path, const char* format, std::string* error);
