// The first bytes of Gmsh's mesh files, apart from the reader so that
// recognising a file costs no loading of Gmsh.
#pragma once

#include <cstddef>
#include <string_view>

// What every mesh file starts with.
constexpr std::string_view gmsh_magic = "$MeshFormat";

// Whether a file's first bytes are those of a Gmsh mesh file ("$MeshFormat").
bool looks_like_gmsh(const unsigned char* bytes, std::size_t size);
// The same, in the form of the format table's probes.
bool looks_like_gmsh(std::string_view head);
