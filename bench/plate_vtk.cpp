// Writes the generated plate that qdgen writes with the same --nx, --ny,
// --length and --height as a legacy VTK file for ParaView: the deformed node
// positions (amplification 1) and the point data the viewer reads (the
// displacements and the five stress and strain components of every node).
// Binary by default; --ascii writes text, which ParaView parses like the
// viewer parses its own text files; --undeformed writes the node positions
// without the displacements, for showing both shapes as the viewer can.
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tools/qdgen.h"

namespace {

// Legacy binary VTK is big-endian; text values are shortest round-trip.
bool ascii = false;
bool undeformed = false;

template <typename T>
void put_value(std::vector<char>& out, T value)
{
    if (ascii) {
        char t[33];  // room for the blank after the longest number
        char* e = std::to_chars(t, t + 32, value).ptr;
        *e++ = ' ';
        out.insert(out.end(), t, e);
        return;
    }
    char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::little)
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
    out.insert(out.end(), b, b + sizeof(T));
}

void put_text(std::vector<char>& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

}  // namespace

int main(int argc, char** argv)
{
    PlateSpec spec;
    std::string name;
    for (int a = 1; a < argc; ++a) {
        const std::string_view arg = argv[a];
        const bool value = a + 1 < argc;
        if (arg == "--ascii") {
            ascii = true;
        } else if (arg == "--undeformed") {
            undeformed = true;
        } else if (value && (arg == "--nx" || arg == "--ny")) {
            const char* t = argv[++a];
            std::from_chars(t, t + std::strlen(t), arg == "--nx" ? spec.nx : spec.ny);
        } else if (value && (arg == "--length" || arg == "--height")) {
            const char* t = argv[++a];
            std::from_chars(t, t + std::strlen(t), arg == "--length" ? spec.length : spec.height);
        } else if (!arg.empty() && arg[0] != '-' && name.empty()) {
            name = arg;
        } else {
            std::fprintf(stderr, "usage: plate_vtk [--ascii] [--undeformed] [--nx N] [--ny N] [--length L] [--height H] OUT.vtk\n");
            return 2;
        }
    }
    if (name.empty()) {
        std::fprintf(stderr, "plate_vtk: no output file given\n");
        return 2;
    }
    if (const std::string problem = check_plate_spec(spec); !problem.empty()) {
        std::fprintf(stderr, "plate_vtk: %s\n", problem.c_str());
        return 2;
    }
    const PlateModel model = build_plate(spec);
    const PlateResults results = plate_results(spec, 0);
    const long nodes = model.node_count, elements = model.element_count;

    std::vector<char> out;
    out.reserve(static_cast<std::size_t>(nodes) * 40 + static_cast<std::size_t>(elements) * 24 + 512);
    put_text(out, std::string("# vtk DataFile Version 3.0\ngenerated plate, deformed\n") + (ascii ? "ASCII\n" : "BINARY\n") +
                      "DATASET UNSTRUCTURED_GRID\nPOINTS " + std::to_string(nodes) + " double\n");
    const double moved = undeformed ? 0.0 : 1.0;
    for (long m = 0; m < nodes; ++m) {
        put_value(out, model.coords[2 * m] + moved * results.displacement[2 * m]);
        put_value(out, model.coords[2 * m + 1] + moved * results.displacement[2 * m + 1]);
        put_value(out, 0.0);
    }
    put_text(out, "\nCELLS " + std::to_string(elements) + " " + std::to_string(5 * elements) + "\n");
    for (long e = 0; e < elements; ++e) {
        put_value(out, std::int32_t{4});
        for (int j = 0; j < 4; ++j) put_value(out, std::int32_t{model.connectivity[4 * e + j]});
    }
    put_text(out, "\nCELL_TYPES " + std::to_string(elements) + "\n");
    for (long e = 0; e < elements; ++e) put_value(out, std::int32_t{9});  // VTK_QUAD
    put_text(out, "\nPOINT_DATA " + std::to_string(nodes) + "\nVECTORS displacement double\n");
    for (long m = 0; m < nodes; ++m) {
        put_value(out, results.displacement[2 * m]);
        put_value(out, results.displacement[2 * m + 1]);
        put_value(out, 0.0);
    }
    const char* const components[5] = {"xx", "yy", "xy", "1", "2"};
    for (const auto& [field, values] : {std::pair{"strain", &results.strain}, std::pair{"stress", &results.stress}})
        for (int k = 0; k < 5; ++k) {
            put_text(out, std::string("\nSCALARS ") + field + "_" + components[k] + " double 1\nLOOKUP_TABLE default\n");
            for (long m = 0; m < nodes; ++m) put_value(out, (*values)[5 * m + k]);
        }
    put_text(out, "\n");

    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "plate_vtk: cannot write %s\n", name.c_str());
        return 1;
    }
    return 0;
}
