// The Gmsh front end's pipe from its reading child, on arbitrary bytes as
// the stream: decoded, and when it decodes, converted by the import layer
// in memory (never committed). A broken stream ends the read with false (the
// front end then names the child's end); a mesh that decodes is checked by
// the layer, which refuses what is wrong with a message.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "gmsh/mesh_wire.h"
#include "import/import_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool entered = (fuzzing::enter_scratch_folder(), true);
    (void)entered;
    if (!fuzzing::write_input("stream", data, size)) return 0;
    const int fd = open("stream", O_RDONLY);
    if (fd < 0) return 0;
    bool ok = false;
    ImportMesh mesh;
    std::string error;
    const bool received = receive_mesh(fd, &ok, &mesh, &error);
    close(fd);
    if (!received || !ok) return 0;
    ImportOptions options;
    options.all_steps = size % 2 == 1;
    OutputSet files;
    std::string summary;
    if (!convert_import(mesh, options, "out", "qdconvert", &files, &summary, &error) && error.empty())
        fuzzing::broken("a refusal without a message", 0, 0);
    return 0;
}
