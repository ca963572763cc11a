/*
 * Writes a quadrilateral mesh with its nodal and element results as VTK XML, either as one grid
 * file or as several pieces with an index over them. The `arrays` table drives everything: each
 * row gives a header entry and the function that appends its values. `write_piece` first selects
 * its nodes, then computes the byte offset of every data block for the XML, and finally writes the
 * blocks in that same order. The two passes must agree on order and size, since a reader finds the
 * data by offset alone.
 */
#include "tools/vtu_writer.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// One array of point or cell data; the table serves the XML headers of the
// pieces, of the .pvtu and the appended data alike.
struct ArrayDef {
    // Goes into the XML attribute unescaped, so it must not contain quotes, ampersands or angle
    // brackets.
    const char* name;
    const char* type;  // VTK type name
    // The fill function must append exactly this many values of the stated type per item, because
    // the offsets are computed from it.
    int components;
    // True passes element numbers to the fill function and puts the array under cell data; false
    // passes node numbers.
    bool cell;
    // Appends the array's values for the points (or cells) `items` to out.
    void (*fill)(const VtuModel& m, const std::vector<int>& items, std::vector<char>& out);
};

// Appends the bytes of v as they lie in memory. The type of the argument sets the width in the
// file, which is why callers cast to fixed-width integers.
template <class T>
void put(std::vector<char>& out, T v)
{
    const std::size_t at = out.size();
    out.resize(at + sizeof v);
    std::memcpy(out.data() + at, &v, sizeof v);
}

// Picks value K of the five stored per node, so node 3 with K = 2 reads index 17.
template <int K, bool Stress>
void result_component(const VtuModel& m, const std::vector<int>& nodes, std::vector<char>& out)
{
    const double* v = Stress ? m.stress : m.strain;
    for (int n : nodes) put(out, v[5 * static_cast<std::size_t>(n) + K]);
}

// Pads each x, y pair with a zero z, since VTK vectors have three components.
void vector2(const double* v, const std::vector<int>& nodes, std::vector<char>& out)
{
    for (int n : nodes) {
        put(out, v[2 * static_cast<std::size_t>(n)]);
        put(out, v[2 * static_cast<std::size_t>(n) + 1]);
        put(out, 0.0);
    }
}

void displacement(const VtuModel& m, const std::vector<int>& nodes, std::vector<char>& out) { vector2(m.displacement, nodes, out); }
void force(const VtuModel& m, const std::vector<int>& nodes, std::vector<char>& out) { vector2(m.forces, nodes, out); }

void prescribed_flags(const VtuModel& m, const std::vector<int>& nodes, std::vector<char>& out)
{
    for (int n : nodes) put(out, static_cast<std::uint8_t>(m.prescribed[n]));
}

// A direction that is not prescribed is written as 0. With flag 2 a node gives 0, its y
// displacement, 0; the flags array tells such a zero from a prescribed zero.
void prescribed_values(const VtuModel& m, const std::vector<int>& nodes, std::vector<char>& out)
{
    for (int n : nodes) {
        const std::size_t k = static_cast<std::size_t>(n);
        put(out, (m.prescribed[n] & 1) ? m.displacement[2 * k] : 0.0);
        put(out, (m.prescribed[n] & 2) ? m.displacement[2 * k + 1] : 0.0);
        put(out, 0.0);
    }
}

// Writes the number in the whole model, not the position in the piece, so a node shared by several
// pieces can be recognised.
void node_number(const VtuModel&, const std::vector<int>& nodes, std::vector<char>& out)
{
    for (int n : nodes) put(out, static_cast<std::int32_t>(n));
}

void material(const VtuModel& m, const std::vector<int>& elements, std::vector<char>& out)
{
    for (int e : elements) put(out, static_cast<std::int32_t>(m.element_material[e]));
}

void element_number(const VtuModel&, const std::vector<int>& elements, std::vector<char>& out)
{
    for (int e : elements) put(out, static_cast<std::int32_t>(e));
}

// Row order is the order of the arrays in the file, within point data and within cell data.
const ArrayDef arrays[] = {
    {"displacement", "Float64", 3, false, displacement},
    {"stress XX", "Float64", 1, false, result_component<0, true>},
    {"stress YY", "Float64", 1, false, result_component<1, true>},
    {"stress XY", "Float64", 1, false, result_component<2, true>},
    {"stress I", "Float64", 1, false, result_component<3, true>},
    {"stress II", "Float64", 1, false, result_component<4, true>},
    {"strain XX", "Float64", 1, false, result_component<0, false>},
    {"strain YY", "Float64", 1, false, result_component<1, false>},
    {"strain XY", "Float64", 1, false, result_component<2, false>},
    {"strain I", "Float64", 1, false, result_component<3, false>},
    {"strain II", "Float64", 1, false, result_component<4, false>},
    {"prescribed", "UInt8", 1, false, prescribed_flags},
    {"prescribed displacement", "Float64", 3, false, prescribed_values},
    {"force", "Float64", 3, false, force},
    {"node", "Int32", 1, false, node_number},
    {"material", "Int32", 1, true, material},
    {"element", "Int32", 1, true, element_number},
};

// A negative offset leaves out the format and offset attributes, as the .pvtu only declares arrays
// and holds no data.
void array_tag(std::string& xml, const ArrayDef& a, const char* tag, long long offset)
{
    xml += "        <";
    xml += tag;
    xml += " type=\"";
    xml += a.type;
    xml += "\" Name=\"";
    xml += a.name;
    xml += "\" NumberOfComponents=\"" + std::to_string(a.components) + "\"";
    if (offset >= 0) xml += " format=\"appended\" offset=\"" + std::to_string(offset) + "\"";
    xml += "/>\n";
}

const char* const file_head = "<?xml version=\"1.0\"?>\n";

// One piece: elements [first, last) and the nodes they use.
void write_piece(const VtuModel& m, int first, int last, FileWriter& f)
{
    // Indexed by model node number; -1 means not yet met in this piece.
    std::vector<int> node_local(static_cast<std::size_t>(m.node_count), -1);
    std::vector<int> nodes, elements;
    for (int e = first; e < last; ++e) {
        elements.push_back(e);
        for (int c = 0; c < 4; ++c) {
            const int n = m.connectivity[4 * static_cast<std::size_t>(e) + c];
            if (node_local[static_cast<std::size_t>(n)] < 0) {
                // Only marks the node as met; the real local index is assigned below, once the
                // nodes are in order.
                node_local[static_cast<std::size_t>(n)] = 0;
                nodes.push_back(n);
            }
        }
    }
    // Points of a piece in ascending node order, so pieces read alike.
    std::vector<char> used(static_cast<std::size_t>(m.node_count), 0);
    for (int n : nodes) used[static_cast<std::size_t>(n)] = 1;
    nodes.clear();
    for (int n = 0; n < m.node_count; ++n)
        if (used[static_cast<std::size_t>(n)]) {
            // If the piece uses nodes 7, 3 and 9, they get local indices 1, 0 and 2.
            node_local[static_cast<std::size_t>(n)] = static_cast<int>(nodes.size());
            nodes.push_back(n);
        }

    // Sizes first, so the XML can name every offset.
    const std::size_t np = nodes.size(), nc = elements.size();
    // Must match what the fill function appends. Any type other than Float64 and UInt8 counts as 4
    // bytes, so a row with another width needs a case here.
    auto bytes_of = [&](const ArrayDef& a) {
        const std::size_t item = std::strcmp(a.type, "Float64") == 0 ? 8 : std::strcmp(a.type, "UInt8") == 0 ? 1 : 4;
        return item * static_cast<std::size_t>(a.components) * (a.cell ? nc : np);
    };
    // Counted from the first byte after the underscore that opens the appended data. Each block
    // takes 8 bytes for its size plus its values: with 4 points, displacement takes 8 + 96, so the
    // next array starts at 104.
    long long offset = 0;
    std::string xml = file_head;
    xml += "<VTKFile type=\"UnstructuredGrid\" version=\"1.0\" byte_order=\"LittleEndian\" header_type=\"UInt64\">\n";
    xml += "  <UnstructuredGrid>\n";
    xml += "    <Piece NumberOfPoints=\"" + std::to_string(np) + "\" NumberOfCells=\"" + std::to_string(nc) + "\">\n";
    xml += "      <PointData Vectors=\"displacement\">\n";
    for (const ArrayDef& a : arrays)
        if (!a.cell) {
            array_tag(xml, a, "DataArray", offset);
            offset += 8 + static_cast<long long>(bytes_of(a));
        }
    xml += "      </PointData>\n      <CellData>\n";
    for (const ArrayDef& a : arrays)
        if (a.cell) {
            array_tag(xml, a, "DataArray", offset);
            offset += 8 + static_cast<long long>(bytes_of(a));
        }
    xml += "      </CellData>\n      <Points>\n";
    xml += "        <DataArray type=\"Float64\" NumberOfComponents=\"3\" format=\"appended\" offset=\"" +
           std::to_string(offset) + "\"/>\n";
    offset += 8 + 24 * static_cast<long long>(np);
    xml += "      </Points>\n      <Cells>\n";
    xml += "        <DataArray type=\"Int64\" Name=\"connectivity\" format=\"appended\" offset=\"" + std::to_string(offset) + "\"/>\n";
    // Four Int64 node indices per element make 32 bytes.
    offset += 8 + 32 * static_cast<long long>(nc);
    xml += "        <DataArray type=\"Int64\" Name=\"offsets\" format=\"appended\" offset=\"" + std::to_string(offset) + "\"/>\n";
    offset += 8 + 8 * static_cast<long long>(nc);
    xml += "        <DataArray type=\"UInt8\" Name=\"types\" format=\"appended\" offset=\"" + std::to_string(offset) + "\"/>\n";
    xml += "      </Cells>\n    </Piece>\n  </UnstructuredGrid>\n  <AppendedData encoding=\"raw\">\n   _";
    f.text(xml);

    std::vector<char> block;
    // Writes the block behind its byte count, a UInt64 as the header_type attribute declares, and
    // empties it for the next array.
    auto emit = [&]() {
        const std::uint64_t size = block.size();
        f.bytes(&size, sizeof size);
        f.bytes(block.data(), block.size());
        block.clear();
    };
    // From here the blocks must follow the order in which the offsets were handed out above.
    for (const ArrayDef& a : arrays)
        if (!a.cell) {
            a.fill(m, nodes, block);
            emit();
        }
    for (const ArrayDef& a : arrays)
        if (a.cell) {
            a.fill(m, elements, block);
            emit();
        }
    for (int n : nodes) {
        put(block, m.coords[2 * static_cast<std::size_t>(n)]);
        put(block, m.coords[2 * static_cast<std::size_t>(n) + 1]);
        put(block, 0.0);
    }
    emit();
    // Connectivity refers to points of this piece, so model node numbers are translated to local
    // indices.
    for (int e : elements)
        for (int c = 0; c < 4; ++c)
            put(block, static_cast<std::int64_t>(node_local[static_cast<std::size_t>(m.connectivity[4 * static_cast<std::size_t>(e) + c])]));
    emit();
    // VTK wants the end position of each cell in the connectivity list: 4, 8, 12 and so on.
    for (std::size_t k = 1; k <= nc; ++k) put(block, static_cast<std::int64_t>(4 * k));
    emit();
    block.assign(nc, static_cast<char>(9));  // VTK_QUAD
    emit();
    f.text("\n  </AppendedData>\n</VTKFile>\n");
    f.finish();
}

// Returns the part after the last slash, or the whole path if there is none.
std::string base_name(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void write_vtu_files(const VtuModel& model, const std::string& base, int pieces, OutputSet* files)
{
    // Zero and negative counts also give the single file.
    if (pieces <= 1) {
        write_piece(model, 0, model.element_count, files->add(base + ".vtu"));
        return;
    }
    std::string xml = file_head;
    xml += "<VTKFile type=\"PUnstructuredGrid\" version=\"1.0\" byte_order=\"LittleEndian\" header_type=\"UInt64\">\n";
    xml += "  <PUnstructuredGrid GhostLevel=\"0\">\n    <PPointData Vectors=\"displacement\">\n";
    for (const ArrayDef& a : arrays)
        if (!a.cell) array_tag(xml, a, "PDataArray", -1);
    xml += "    </PPointData>\n    <PCellData>\n";
    for (const ArrayDef& a : arrays)
        if (a.cell) array_tag(xml, a, "PDataArray", -1);
    xml += "    </PCellData>\n    <PPoints>\n        <PDataArray type=\"Float64\" NumberOfComponents=\"3\"/>\n    </PPoints>\n";
    // Held as long long so that the product with the piece number below does not overflow int.
    const long long e = model.element_count;
    for (int p = 0; p < pieces; ++p) {
        const std::string piece = base + "_" + std::to_string(p) + ".vtu";
        // A Source is resolved relative to the .pvtu, which lies in the same directory, so the
        // directory part is dropped.
        xml += "    <Piece Source=\"" + base_name(piece) + "\"/>\n";
        // Each range ends where the next begins, so every element lands in exactly one piece: 10
        // elements in 3 pieces give [0, 3), [3, 6) and [6, 10).
        write_piece(model, static_cast<int>(e * p / pieces), static_cast<int>(e * (p + 1) / pieces), files->add(piece));
    }
    xml += "  </PUnstructuredGrid>\n</VTKFile>\n";
    files->add(base + ".pvtu").text(xml);
}
