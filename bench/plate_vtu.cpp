// The peer's copy of a generated plate: the deformed mesh of `qdgen` with its
// nodal strain xx as a point array, in VTK's XML unstructured-grid format with
// raw appended binary data (the form ParaView reads fastest). Used by
// bench/qdrender_vs_pvbatch.sh so that pvbatch does the same job as qdrender.
//
// With --results: the undeformed mesh with the point arrays "displacement"
// (x, y, 0) and "stress" (six components in VTK's order xx, yy, zz, xy, yz,
// xz), a solver's result file as bench/qdconvert_vs_pvbatch.sh converts it.
//
// usage: plate_vtu [--results] --nx N --ny N OUT.vtu
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/qdgen.h"

namespace {

// Writes one array of the appended section: its length in bytes as a 64-bit integer, then the raw
// values. The length leaves out its own 8 bytes, which the offsets in main have to add.
template <typename T>
void block(std::FILE* f, const std::vector<T>& v)
{
    const std::uint64_t bytes = v.size() * sizeof(T);
    std::fwrite(&bytes, sizeof bytes, 1, f);
    std::fwrite(v.data(), sizeof(T), v.size(), f);
}

}  // namespace

int main(int argc, char** argv)
{
    PlateSpec spec;
    std::string out;
    bool results = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--results")) results = true;
        else if (!std::strcmp(argv[i], "--nx") && i + 1 < argc) spec.nx = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--ny") && i + 1 < argc) spec.ny = std::atoi(argv[++i]);
        else out = argv[i];
    }
    if (out.empty() || !check_plate_spec(spec).empty()) {
        std::fprintf(stderr, "usage: plate_vtu [--results] --nx N --ny N OUT.vtu\n");
        return 2;
    }
    const PlateModel m = build_plate(spec);
    const PlateResults r = plate_results(spec, 0);
    const std::size_t n = m.node_count, e = m.element_count;
    std::vector<double> strain(n), points(3 * n), displacement(results ? 3 * n : 0), stress(results ? 6 * n : 0);
    for (std::size_t i = 0; i < n; ++i) {
        strain[i] = r.strain[5 * i];
        const double shift = results ? 0.0 : 1.0;  // the results file holds the undeformed mesh
        points[3 * i] = m.coords[2 * i] + shift * r.displacement[2 * i];
        points[3 * i + 1] = m.coords[2 * i + 1] + shift * r.displacement[2 * i + 1];
        points[3 * i + 2] = 0.0;
        if (!results) continue;
        displacement[3 * i] = r.displacement[2 * i];
        displacement[3 * i + 1] = r.displacement[2 * i + 1];
        const double s[6] = {r.stress[5 * i], r.stress[5 * i + 1], 0.0, r.stress[5 * i + 2], 0.0, 0.0};
        for (int k = 0; k < 6; ++k) stress[6 * i + static_cast<std::size_t>(k)] = s[k];
    }
    std::vector<std::int64_t> connectivity(m.connectivity.begin(), m.connectivity.end()), offsets(e);
    for (std::size_t i = 0; i < e; ++i) offsets[i] = 4 * static_cast<std::int64_t>(i + 1);
    const std::vector<std::uint8_t> types(e, 9);  // VTK_QUAD

    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) {
        std::perror(out.c_str());
        return 1;
    }
    const std::uint64_t o1 = 8 + 8 * n + (results ? 8 + 24 * n + 8 + 48 * n : 0);  // after the point arrays
    const std::uint64_t o2 = o1 + 8 + 24 * n, o3 = o2 + 8 + 32 * e, o4 = o3 + 8 + 8 * e;
    char arrays[512] = "";
    if (results)
        std::snprintf(arrays, sizeof arrays,
                      "<DataArray type=\"Float64\" Name=\"displacement\" NumberOfComponents=\"3\" format=\"appended\" "
                      "offset=\"%llu\"/>\n<DataArray type=\"Float64\" Name=\"stress\" NumberOfComponents=\"6\" "
                      "format=\"appended\" offset=\"%llu\"/>",
                      static_cast<unsigned long long>(8 + 8 * n), static_cast<unsigned long long>(8 + 8 * n + 8 + 24 * n));
    std::fprintf(f,
                 "<?xml version=\"1.0\"?>\n"
                 "<VTKFile type=\"UnstructuredGrid\" version=\"1.0\" byte_order=\"LittleEndian\" "
                 "header_type=\"UInt64\">\n<UnstructuredGrid>\n<Piece NumberOfPoints=\"%zu\" NumberOfCells=\"%zu\">\n"
                 "<PointData Scalars=\"strain_xx\"><DataArray type=\"Float64\" Name=\"strain_xx\" "
                 "format=\"appended\" offset=\"0\"/>%s</PointData>\n"
                 "<Points><DataArray type=\"Float64\" NumberOfComponents=\"3\" format=\"appended\" "
                 "offset=\"%llu\"/></Points>\n<Cells>\n"
                 "<DataArray type=\"Int64\" Name=\"connectivity\" format=\"appended\" offset=\"%llu\"/>\n"
                 "<DataArray type=\"Int64\" Name=\"offsets\" format=\"appended\" offset=\"%llu\"/>\n"
                 "<DataArray type=\"UInt8\" Name=\"types\" format=\"appended\" offset=\"%llu\"/>\n"
                 "</Cells>\n</Piece>\n</UnstructuredGrid>\n<AppendedData encoding=\"raw\">\n_",
                 n, e, arrays, static_cast<unsigned long long>(o1), static_cast<unsigned long long>(o2),
                 static_cast<unsigned long long>(o3), static_cast<unsigned long long>(o4));
    block(f, strain);
    if (results) {
        block(f, displacement);
        block(f, stress);
    }
    block(f, points);
    block(f, connectivity);
    block(f, offsets);
    block(f, types);
    std::fprintf(f, "\n</AppendedData>\n</VTKFile>\n");
    return std::fclose(f) == 0 ? 0 : 1;
}
