/*
 * Both overloads end in one prefix comparison against the magic text.
 */
#include "gmsh/gmsh_probe.h"

#include <cstring>

bool looks_like_gmsh(const unsigned char* bytes, std::size_t size) {
    // Size is tested first, since memcmp would read past a shorter input.
    return size >= gmsh_magic.size() && std::memcmp(bytes, gmsh_magic.data(), gmsh_magic.size()) == 0;
}

bool looks_like_gmsh(std::string_view head) {
    return looks_like_gmsh(reinterpret_cast<const unsigned char*>(head.data()), head.size());
}
