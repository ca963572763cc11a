#include "gmsh/gmsh_reader.h"

#include <gmsh.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <sstream>

#include "gmsh/tag_index.h"

namespace {

const char magic[] = "$MeshFormat";

// Gmsh's library keeps one global state: one read at a time, each in a fresh
// session, so that whatever a bad file left behind is gone for the next.
std::mutex gmsh_mutex;

struct GmshSession {
    GmshSession() {
        gmsh::initialize(0, nullptr, false);
        gmsh::option::setNumber("General.Terminal", 0);
        gmsh::option::setNumber("General.Verbosity", 0);
        // Throw on every error, even where Gmsh would only print or end the process.
        gmsh::option::setNumber("General.AbortOnError", 3);
    }
    ~GmshSession() { gmsh::finalize(); }
    GmshSession(const GmshSession&) = delete;
    GmshSession& operator=(const GmshSession&) = delete;
};

std::string last_gmsh_error() {
    std::string message;
    try {
        gmsh::logger::getLastError(message);
    } catch (...) {
    }
    return message.empty() ? std::string("no reason given") : message;
}

// "Gmsh 4.1 binary" from the line after $MeshFormat; the file's first bytes
// were checked already, the rest is only for the summary.
std::string format_name(const std::string& head) {
    std::istringstream in(head.substr(std::strlen(magic)));
    std::string version;
    int file_type = 0;
    if (!(in >> version >> file_type)) return "Gmsh mesh";
    return "Gmsh " + version + (file_type == 1 ? " binary" : " ASCII");
}

// What a Gmsh element type becomes; types of the plane that the viewer does
// not take (triangles and quads of order 3 and up) are refused by name.
bool cell_kind(int type, CellBlock* block, std::string* refused) {
    std::string name;
    int dim = 0, order = 0, nodes = 0, primary = 0;
    std::vector<double> local;
    gmsh::model::mesh::getElementProperties(type, name, dim, order, nodes, local, primary);
    block->nodes_per_cell = nodes;
    block->source_type = "Gmsh type " + std::to_string(type) + " (" + name + ")";
    switch (type) {
        case 2: block->kind = CellKind::triangle3; return true;
        case 9: block->kind = CellKind::triangle6; return true;
        case 3: block->kind = CellKind::quad4; return true;
        case 16: block->kind = CellKind::quad8; return true;
        case 10: block->kind = CellKind::quad9; return true;
        default: break;
    }
    if (dim == 0) block->kind = CellKind::vertex;
    else if (dim == 1) block->kind = CellKind::line;
    else if (dim == 3) block->kind = CellKind::solid;
    else {
        *refused = block->source_type + ", expected triangles or quads of order 1 or 2 (Gmsh types 2, 3, 9, 10, 16)";
        return false;
    }
    return true;
}

bool is_surface(CellKind kind) { return cell_kind_nodes(kind) > 0; }

// The mesh's nodes in ascending tag order, and its cells, one block per type.
struct MeshTags {
    TagIndex nodes;                   // node tag -> point index
    TagIndex elements;                // element tag -> place of the cell among all blocks' cells
    std::vector<std::size_t> element_tags;    // the tag of each cell, in that order
    std::vector<int> block_of_cell;   // the block of each cell, in that order
    std::vector<std::size_t> first_of_block;  // place of each block's first cell
};

bool read_nodes(const std::string& path, ImportMesh* mesh, MeshTags* tags, std::string* error) {
    std::vector<std::size_t> node_tags;
    std::vector<double> coords, parametric;
    gmsh::model::mesh::getNodes(node_tags, coords, parametric, -1, -1, false, false);
    if (node_tags.empty()) {
        *error = path + ": expected nodes ($Nodes), found none";
        return false;
    }
    std::vector<std::size_t> order(node_tags.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    auto by_tag = [&](std::size_t a, std::size_t b) { return node_tags[a] < node_tags[b]; };
    if (!std::is_sorted(order.begin(), order.end(), by_tag)) std::sort(order.begin(), order.end(), by_tag);
    std::vector<std::size_t> sorted(node_tags.size());
    mesh->points.resize(3 * node_tags.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        sorted[i] = node_tags[order[i]];
        std::copy_n(&coords[3 * order[i]], 3, &mesh->points[3 * i]);
    }
    std::size_t duplicate = 0;
    if (!tags->nodes.build(sorted, &duplicate)) {
        *error = path + ": node " + std::to_string(duplicate) + " is defined twice";
        return false;
    }
    return true;
}

bool read_cells(const std::string& path, ImportMesh* mesh, MeshTags* tags, std::string* error) {
    std::vector<int> types;
    std::vector<std::vector<std::size_t>> element_tags, node_tags;
    gmsh::model::mesh::getElements(types, element_tags, node_tags, -1, -1);
    std::vector<std::size_t>& all_elements = tags->element_tags;
    for (std::size_t t = 0; t < types.size(); ++t) {
        CellBlock block;
        std::string refused;
        if (!cell_kind(types[t], &block, &refused)) {
            *error = path + ": " + std::to_string(element_tags[t].size()) + " cells of " + refused;
            return false;
        }
        const std::size_t cells = element_tags[t].size();
        if (cells == 0) continue;
        if (node_tags[t].size() != cells * static_cast<std::size_t>(block.nodes_per_cell)) {
            *error = path + ": " + block.source_type + ": expected " + std::to_string(block.nodes_per_cell) +
                     " nodes per element, found " + std::to_string(node_tags[t].size()) + " node tags for " +
                     std::to_string(cells) + " elements";
            return false;
        }
        block.connectivity.resize(node_tags[t].size());
        for (std::size_t i = 0; i < node_tags[t].size(); ++i) {
            const std::int64_t point = tags->nodes.find(node_tags[t][i]);
            if (point < 0) {
                *error = path + ": element " + std::to_string(element_tags[t][i / block.nodes_per_cell]) +
                         " refers to node " + std::to_string(node_tags[t][i]) + ", which the file does not define";
                return false;
            }
            block.connectivity[i] = point;
        }
        // Gmsh's node order of types 2, 3, 9, 10 and 16 is CalculiX's: corners, then midsides, then the centre.
        tags->first_of_block.push_back(all_elements.size());
        tags->block_of_cell.insert(tags->block_of_cell.end(), cells, static_cast<int>(mesh->blocks.size()));
        all_elements.insert(all_elements.end(), element_tags[t].begin(), element_tags[t].end());
        mesh->blocks.push_back(std::move(block));
    }
    if (mesh->blocks.empty()) {
        *error = path + ": expected elements ($Elements), found none";
        return false;
    }
    std::size_t duplicate = 0;
    if (!tags->elements.build(all_elements, &duplicate)) {
        *error = path + ": element " + std::to_string(duplicate) + " is defined twice";
        return false;
    }
    return true;
}

// One view, as Gmsh's option table names it.
struct View {
    int tag = 0;
    std::string name;
    int steps = 0;
};

View describe_view(int tag) {
    View view;
    view.tag = tag;
    const std::string prefix = "View[" + std::to_string(gmsh::view::getIndex(tag)) + "].";
    double steps = 0;
    gmsh::option::getNumber(prefix + "NbTimeStep", steps);
    gmsh::option::getString(prefix + "Name", view.name);
    view.steps = static_cast<int>(steps);
    if (view.name.empty()) view.name = "view " + std::to_string(tag);
    return view;
}

// Whether every node of the surface cells got a value; nodes outside them
// (of a point or line cell only) keep 0.
bool check_covered(const std::string& where, const ImportMesh& mesh, const std::vector<unsigned char>& has_value,
                   std::string* error) {
    for (const CellBlock& block : mesh.blocks) {
        if (!is_surface(block.kind)) continue;
        for (std::int64_t point : block.connectivity) {
            if (!has_value[point]) {
                *error = where + ": expected a value at every node of the surface cells, found none at the node of "
                                 "point " + std::to_string(point + 1) + " of the mesh";
                return false;
            }
        }
    }
    return true;
}

// One step of one view into `array`; *averaged tells whether its values
// were given per element node and averaged.
bool read_view_step(const std::string& path, const View& view, int step, const ImportMesh& mesh,
                    const MeshTags& tags, DataArray* array, double* time, bool* averaged, std::string* error) {
    std::string type;
    std::vector<std::size_t> data_tags;
    std::vector<double> data;
    int components = 0;
    try {
        gmsh::view::getHomogeneousModelData(view.tag, step, type, data_tags, data, *time, components);
    } catch (...) {
        *error = path + ":" + view.name + ": expected data on the mesh's nodes or elements, found " + last_gmsh_error();
        return false;
    }
    const std::string where = path + ":" + view.name + " (step " + std::to_string(step + 1) + ")";
    if (data_tags.empty()) return true;
    if (components < 1) {
        *error = where + ": expected 1 or more components, found " + std::to_string(components);
        return false;
    }
    const std::size_t width = static_cast<std::size_t>(components);
    const std::size_t stride = data.size() / data_tags.size();
    array->name = view.name;
    array->components = components;
    const bool on_nodes = type == "NodeData";
    const bool per_element_node = type == "ElementNodeData";
    *averaged = per_element_node;
    if (!on_nodes && !per_element_node && type != "ElementData") {
        *error = where + ": expected NodeData, ElementData or ElementNodeData, found " + type;
        return false;
    }
    if (stride < width || (!per_element_node && stride != width)) {
        *error = where + ": expected " + std::to_string(width) + " values per entry, found " + std::to_string(stride);
        return false;
    }
    const std::size_t points = mesh.points.size() / 3;
    const std::size_t cells = tags.block_of_cell.size();
    std::vector<unsigned char> has_value(on_nodes || per_element_node ? points : cells, 0);
    std::vector<double> sums;
    std::vector<std::uint32_t> counts;
    array->location = on_nodes || per_element_node ? DataLocation::points : DataLocation::cells;
    array->values.assign(has_value.size() * width, 0.0);
    if (per_element_node) counts.assign(points, 0);
    for (std::size_t i = 0; i < data_tags.size(); ++i) {
        const double* values = &data[i * stride];
        const std::int64_t at = on_nodes ? tags.nodes.find(data_tags[i]) : tags.elements.find(data_tags[i]);
        if (at < 0) {
            *error = where + ": expected the tag of " + (on_nodes ? "a node" : "an element") +
                     " of the mesh, found " + std::to_string(data_tags[i]);
            return false;
        }
        if (!per_element_node) {
            std::copy_n(values, width, &array->values[at * width]);
            has_value[at] = 1;
            continue;
        }
        // Values at each node of the cell: averaged over the surface cells at each node.
        const CellBlock& block = mesh.blocks[tags.block_of_cell[at]];
        if (!is_surface(block.kind)) continue;
        const std::size_t n = static_cast<std::size_t>(block.nodes_per_cell);
        if (stride < n * width) {
            *error = where + ": expected " + std::to_string(n * width) + " values for element " +
                     std::to_string(data_tags[i]) + " (" + std::to_string(n) + " nodes), found " +
                     std::to_string(stride);
            return false;
        }
        const std::int64_t* cell = &block.connectivity[(at - tags.first_of_block[tags.block_of_cell[at]]) * n];
        for (std::size_t k = 0; k < n; ++k) {
            double* target = &array->values[cell[k] * width];
            for (std::size_t c = 0; c < width; ++c) target[c] += values[k * width + c];
            ++counts[cell[k]];
            has_value[cell[k]] = 1;
        }
    }
    if (per_element_node) {
        for (std::size_t p = 0; p < points; ++p)
            if (counts[p] > 1)
                for (std::size_t c = 0; c < width; ++c) array->values[p * width + c] /= counts[p];
    }
    if (on_nodes || per_element_node) return check_covered(where, mesh, has_value, error);
    for (std::size_t cell = 0; cell < cells; ++cell) {
        if (!has_value[cell] && is_surface(mesh.blocks[tags.block_of_cell[cell]].kind)) {
            *error = where + ": expected a value on every surface cell, found none on element " +
                     std::to_string(tags.element_tags[cell]);
            return false;
        }
    }
    return true;
}

bool read_views(const std::string& path, ImportMesh* mesh, const MeshTags& tags, std::string* error) {
    std::vector<int> view_tags;
    gmsh::view::getTags(view_tags);
    std::vector<View> views;
    int steps = 1;
    for (int tag : view_tags) {
        View view = describe_view(tag);
        if (view.steps < 1) continue;
        steps = std::max(steps, view.steps);
        views.push_back(view);
    }
    // A view of one step beside a series (a material, a mesh quality) holds for every step.
    for (const View& view : views) {
        if (view.steps != 1 && view.steps != steps) {
            *error = path + ":" + view.name + ": expected " + std::to_string(steps) + " time steps (as the other views) or 1, found " +
                     std::to_string(view.steps);
            return false;
        }
    }
    mesh->steps.assign(static_cast<std::size_t>(steps), ImportStep{});
    std::vector<unsigned char> averaged(views.size(), 0);
    for (int step = 0; step < steps; ++step) {
        ImportStep& target = mesh->steps[step];
        for (std::size_t v = 0; v < views.size(); ++v) {
            const View& view = views[v];
            const int own = view.steps == 1 ? 0 : step;
            DataArray array;
            double time = 0;
            bool per_element_node = false;
            if (!read_view_step(path, view, own, *mesh, tags, &array, &time, &per_element_node, error)) return false;
            if (per_element_node) averaged[v] = 1;
            if (array.values.empty()) continue;
            if (!target.has_time && (view.steps == steps)) {
                target.time = time;
                target.has_time = true;
            }
            target.arrays.push_back(std::move(array));
        }
    }
    for (std::size_t v = 0; v < views.size(); ++v)
        if (averaged[v]) mesh->notes.push_back("view " + views[v].name + ": values per element node averaged at each node");
    return true;
}

}  // namespace

bool looks_like_gmsh(const unsigned char* bytes, std::size_t size) {
    const std::size_t length = sizeof magic - 1;
    return size >= length && std::memcmp(bytes, magic, length) == 0;
}

bool read_gmsh(const std::string& path, const ImportOptions& /*options*/, ImportMesh* mesh, std::string* error) {
    // The file's first bytes, checked here: Gmsh takes a file it does not
    // know for a script and reports a syntax error or nothing at all.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        *error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    char head[128] = {};
    const std::size_t got = std::fread(head, 1, sizeof head - 1, file.get());
    file.reset();
    if (got == 0) {
        *error = path + ": expected a Gmsh mesh file ($MeshFormat), found an empty file";
        return false;
    }
    if (!looks_like_gmsh(reinterpret_cast<const unsigned char*>(head), got)) {
        *error = path + ": expected a Gmsh mesh file starting with $MeshFormat, found other bytes";
        return false;
    }
    *mesh = ImportMesh{};
    mesh->source = path;
    mesh->format = format_name(std::string(head, got));

    std::lock_guard<std::mutex> lock(gmsh_mutex);
    GmshSession session;
    try {
        gmsh::open(path);
    } catch (...) {
        *error = path + ": Gmsh could not read it: " + last_gmsh_error();
        return false;
    }
    try {
        MeshTags tags;
        if (!read_nodes(path, mesh, &tags, error) || !read_cells(path, mesh, &tags, error) ||
            !read_views(path, mesh, tags, error))
            return false;
    } catch (...) {
        *error = path + ": Gmsh could not give its contents: " + last_gmsh_error();
        return false;
    }
    return true;
}
