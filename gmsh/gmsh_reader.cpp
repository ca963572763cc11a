#include "gmsh/gmsh_reader.h"

#include <fcntl.h>
#include <gmsh.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <sstream>

#include "gmsh/mesh_wire.h"
#include "gmsh/tag_index.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TELDRA_HAS_ASAN 1
#endif
#endif
#ifndef TELDRA_HAS_ASAN
#define TELDRA_HAS_ASAN 0
#endif

namespace {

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
    std::istringstream in(head.substr(gmsh_magic.size()));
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

// The mesh's nodes in ascending tag order, and its cells, one block per type.
struct MeshTags {
    TagIndex nodes;                   // node tag -> point index
    TagIndex elements;                // element tag -> place of the cell among all blocks' cells
    std::vector<std::size_t> node_tags;       // the tag of each point
    std::vector<std::size_t> element_tags;    // the tag of each cell, in that order
    std::vector<int> block_of_cell;   // the block of each cell, in that order
    std::vector<std::size_t> first_of_block;  // place of each block's first cell
};

std::string point_text(const double* xyz) {
    std::ostringstream text;
    text.precision(17);
    text << "(" << xyz[0] << ", " << xyz[1] << ", " << xyz[2] << ")";
    return text.str();
}

// A mesh written twice into one file (gmsh.write, then gmsh.view.write
// appending with its mesh) comes back from Gmsh with every node and element
// twice: the same ones are kept once, different ones of one tag refused.
const char* const repeated_note = "nodes and elements given more than once, the same each time, kept once";

bool read_nodes(const std::string& path, ImportMesh* mesh, MeshTags* tags, std::size_t* repeated,
                std::string* error) {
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
    std::vector<std::size_t> sorted;
    sorted.reserve(node_tags.size());
    mesh->points.reserve(3 * node_tags.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const double* xyz = &coords[3 * order[i]];
        if (!sorted.empty() && sorted.back() == node_tags[order[i]]) {
            const double* first = &mesh->points[mesh->points.size() - 3];
            if (!std::equal(xyz, xyz + 3, first)) {
                *error = path + ": node " + std::to_string(sorted.back()) + " is defined twice, at " +
                         point_text(first) + " and at " + point_text(xyz);
                return false;
            }
            ++*repeated;
            continue;
        }
        sorted.push_back(node_tags[order[i]]);
        mesh->points.insert(mesh->points.end(), xyz, xyz + 3);
    }
    std::vector<std::size_t> repeats;
    tags->nodes.build(sorted, &repeats);
    tags->node_tags = std::move(sorted);
    return true;
}

// The elements of one Gmsh type, as Gmsh gives them.
struct TypeBlock {
    CellBlock block;                   // kind, nodes per cell, name
    std::vector<std::size_t> tags;     // element tags
    std::vector<std::size_t> nodes;    // node tags, nodes_per_cell per element
};

bool read_cells(const std::string& path, ImportMesh* mesh, MeshTags* tags, std::size_t* repeated,
                std::string* error) {
    std::vector<int> types;
    std::vector<std::vector<std::size_t>> element_tags, node_tags;
    gmsh::model::mesh::getElements(types, element_tags, node_tags, -1, -1);
    std::vector<TypeBlock> raw;
    std::vector<std::size_t> all;    // every element tag, blocks in order
    std::vector<std::size_t> owner;  // the raw block of each
    for (std::size_t t = 0; t < types.size(); ++t) {
        TypeBlock type;
        std::string refused;
        if (!cell_kind(types[t], &type.block, &refused)) {
            *error = path + ": " + std::to_string(element_tags[t].size()) + " cells of " + refused;
            return false;
        }
        const std::size_t cells = element_tags[t].size();
        if (cells == 0) continue;
        if (node_tags[t].size() != cells * static_cast<std::size_t>(type.block.nodes_per_cell)) {
            *error = path + ": " + type.block.source_type + ": expected " + std::to_string(type.block.nodes_per_cell) +
                     " nodes per element, found " + std::to_string(node_tags[t].size()) + " node tags for " +
                     std::to_string(cells) + " elements";
            return false;
        }
        all.insert(all.end(), element_tags[t].begin(), element_tags[t].end());
        owner.insert(owner.end(), cells, raw.size());
        type.tags = std::move(element_tags[t]);
        type.nodes = std::move(node_tags[t]);
        raw.push_back(std::move(type));
    }
    if (raw.empty()) {
        *error = path + ": expected elements ($Elements), found none";
        return false;
    }
    // Elements given again: the same type and nodes, or refused.
    std::vector<std::size_t> repeats;
    TagIndex first;
    first.build(all, &repeats);
    std::vector<std::size_t> start(raw.size() + 1, 0);
    for (std::size_t b = 0; b < raw.size(); ++b) start[b + 1] = start[b] + raw[b].tags.size();
    auto nodes_of = [&](std::size_t place) {
        const TypeBlock& type = raw[owner[place]];
        return &type.nodes[(place - start[owner[place]]) * static_cast<std::size_t>(type.block.nodes_per_cell)];
    };
    std::vector<unsigned char> dropped(all.size(), 0);
    for (std::size_t place : repeats) {
        const std::size_t earlier = static_cast<std::size_t>(first.find(all[place]));
        if (owner[earlier] != owner[place] ||
            !std::equal(nodes_of(place), nodes_of(place) + raw[owner[place]].block.nodes_per_cell, nodes_of(earlier))) {
            *error = path + ": element " + std::to_string(all[place]) + " is defined twice, as " +
                     raw[owner[earlier]].block.source_type + " and as " + raw[owner[place]].block.source_type +
                     " on other nodes";
            return false;
        }
        dropped[place] = 1;
    }
    *repeated = repeats.size();
    // Gmsh's node order of types 2, 3, 9, 10 and 16 is CalculiX's: corners, then midsides, then the centre.
    for (std::size_t b = 0; b < raw.size(); ++b) {
        CellBlock& block = raw[b].block;
        const std::size_t n = static_cast<std::size_t>(block.nodes_per_cell);
        tags->first_of_block.push_back(tags->element_tags.size());
        block.connectivity.reserve(raw[b].nodes.size());
        for (std::size_t c = 0; c < raw[b].tags.size(); ++c) {
            if (dropped[start[b] + c]) continue;
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t node = raw[b].nodes[c * n + k];
                const std::int64_t point = tags->nodes.find(node);
                if (point < 0) {
                    *error = path + ": element " + std::to_string(raw[b].tags[c]) + " refers to node " +
                             std::to_string(node) + ", which the file does not define";
                    return false;
                }
                block.connectivity.push_back(point);
            }
            tags->element_tags.push_back(raw[b].tags[c]);
            tags->block_of_cell.push_back(static_cast<int>(mesh->blocks.size()));
        }
        mesh->blocks.push_back(std::move(block));
    }
    tags->elements.build(tags->element_tags, &repeats);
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

// How many of the surface cells' nodes (or of the surface cells) got a
// value, and the first that got none (-1 for none).
struct Coverage {
    std::size_t covered = 0;
    std::int64_t first_missing = -1;
};

Coverage surface_coverage(const ImportMesh& mesh, const MeshTags& tags, bool on_points,
                          const std::vector<unsigned char>& has_value) {
    Coverage c;
    auto count = [&](std::int64_t at) {
        if (has_value[at]) ++c.covered;
        else if (c.first_missing < 0) c.first_missing = at;
    };
    for (std::size_t b = 0; b < mesh.blocks.size(); ++b) {
        const CellBlock& block = mesh.blocks[b];
        if (!is_surface_kind(block.kind)) continue;
        if (on_points) {
            for (std::int64_t point : block.connectivity) count(point);
        } else {
            const std::size_t cells = block.connectivity.size() / static_cast<std::size_t>(block.nodes_per_cell);
            for (std::size_t c = 0; c < cells; ++c) count(static_cast<std::int64_t>(tags.first_of_block[b] + c));
        }
    }
    return c;
}

// One step of one view into `array`; *averaged tells whether its values
// were given per element node and averaged, *off_surface whether they are
// on lines or points only (boundary values, which the viewer cannot show).
bool read_view_step(const std::string& path, const View& view, int step, const ImportMesh& mesh,
                    const MeshTags& tags, DataArray* array, double* time, bool* averaged, bool* off_surface,
                    std::string* error) {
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
        if (!is_surface_kind(block.kind)) continue;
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
    const bool on_points = on_nodes || per_element_node;
    const Coverage coverage = surface_coverage(mesh, tags, on_points, has_value);
    if (coverage.covered == 0) {
        *off_surface = true;
        array->values.clear();
        return true;
    }
    if (coverage.first_missing >= 0) {
        *error = where + (on_points ? ": expected a value at every node of the surface cells, found none at node " +
                                          std::to_string(tags.node_tags[coverage.first_missing])
                                    : ": expected a value on every surface cell, found none on element " +
                                          std::to_string(tags.element_tags[coverage.first_missing]));
        return false;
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
    std::vector<unsigned char> averaged(views.size(), 0), off_surface(views.size(), 0);
    for (int step = 0; step < steps; ++step) {
        ImportStep& target = mesh->steps[step];
        for (std::size_t v = 0; v < views.size(); ++v) {
            const View& view = views[v];
            const int own = view.steps == 1 ? 0 : step;
            DataArray array;
            double time = 0;
            bool per_element_node = false, boundary_only = false;
            if (!read_view_step(path, view, own, *mesh, tags, &array, &time, &per_element_node, &boundary_only, error))
                return false;
            if (per_element_node) averaged[v] = 1;
            if (boundary_only) off_surface[v] = 1;
            if (array.values.empty()) continue;
            if (!target.has_time && (view.steps == steps)) {
                target.time = time;
                target.has_time = true;
            }
            target.arrays.push_back(std::move(array));
        }
    }
    for (std::size_t v = 0; v < views.size(); ++v) {
        if (off_surface[v])
            mesh->notes.push_back("view " + views[v].name + " left out: its values are on lines or points only");
        else if (averaged[v])
            mesh->notes.push_back("view " + views[v].name + ": values per element node averaged at each node");
    }
    return true;
}

std::string out_of_memory(const std::string& path) {
    return path + ": Gmsh ran out of memory reading it (the file is damaged or larger than this machine holds)";
}

// Gmsh picks its reader by the file's extension (a .msh file named .dat or
// .inp would go to another format's reader): a file of another name is
// opened through a link named .msh in a folder of its own.
class MshName {
public:
    explicit MshName(const std::string& path) : path_(path) {
        std::string extension = std::filesystem::path(path).extension().string();
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension == ".msh") return;
        std::error_code failed;
        const std::filesystem::path target = std::filesystem::absolute(path, failed);
        std::string folder = (std::filesystem::temp_directory_path(failed) / "teldra-gmsh-XXXXXX").string();
        if (failed || !mkdtemp(folder.data())) return;
        folder_ = folder;
        const std::string link = folder + "/mesh.msh";
        if (symlink(target.c_str(), link.c_str()) == 0) path_ = link;
    }
    ~MshName() {
        if (folder_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    MshName(const MshName&) = delete;
    MshName& operator=(const MshName&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;    // what Gmsh opens
    std::string folder_;  // the link's folder, when there is one
};

// The read itself, in a fresh Gmsh session, of the file at `path` that Gmsh opens as `opened`.
bool read_in_session(const std::string& path, const std::string& opened, ImportMesh* mesh, std::string* error) {
    GmshSession session;
    try {
        gmsh::open(opened);
    } catch (const std::bad_alloc&) {
        *error = out_of_memory(path);
        return false;
    } catch (...) {
        *error = path + ": Gmsh could not read it: " + last_gmsh_error();
        return false;
    }
    try {
        MeshTags tags;
        std::size_t repeated_nodes = 0, repeated_elements = 0;
        if (!read_nodes(path, mesh, &tags, &repeated_nodes, error) ||
            !read_cells(path, mesh, &tags, &repeated_elements, error) || !read_views(path, mesh, tags, error))
            return false;
        if (repeated_nodes + repeated_elements > 0) mesh->notes.insert(mesh->notes.begin(), repeated_note);
    } catch (const std::bad_alloc&) {
        *error = out_of_memory(path);
        return false;
    } catch (...) {
        *error = path + ": Gmsh could not give its contents: " + last_gmsh_error();
        return false;
    }
    return true;
}

// Damaged files make Gmsh ask for tens of gigabytes (a count read from
// garbage); a cap far above what a whole file needs makes that fail at once.
void cap_memory(std::uintmax_t file_size) {
#if !defined(__SANITIZE_ADDRESS__) && !TELDRA_HAS_ASAN
    const rlim_t cap = (rlim_t{2} << 30) + 32 * static_cast<rlim_t>(file_size);
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > cap)) {
        limit.rlim_cur = cap;
        setrlimit(RLIMIT_AS, &limit);
    }
#else
    (void)file_size;  // the sanitizers' shadow memory needs the whole address space
#endif
}

// Gmsh crashes on some damaged files: it reads in a child process, which
// sends the mesh back whole, and its state goes with it.
bool read_in_child(const std::string& path, std::uintmax_t file_size, ImportMesh* mesh, std::string* error) {
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        *error = path + ": cannot start Gmsh's reader: " + std::strerror(errno);
        return false;
    }
    const MshName msh_name(path);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        *error = path + ": cannot start Gmsh's reader: " + std::strerror(errno);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        return false;
    }
    if (child == 0) {
        close(pipe_ends[0]);
        std::signal(SIGPIPE, SIG_IGN);
        // Nothing of Gmsh's (or of a crash of it) on the user's terminal.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, 1);
            dup2(quiet, 2);
        }
        cap_memory(file_size);
        const rlimit no_core{0, 0};  // a crash of Gmsh's leaves no core file behind
        setrlimit(RLIMIT_CORE, &no_core);
        ImportMesh read;
        std::string message;
        bool ok = false;
        try {
            ok = read_in_session(path, msh_name.path(), &read, &message);
        } catch (const std::bad_alloc&) {
            message = out_of_memory(path);
        } catch (...) {
            message = path + ": Gmsh could not read it: " + last_gmsh_error();
        }
        // Gmsh's messages name the file it opened: the user's name instead of the link's.
        if (msh_name.path() != path)
            for (std::size_t at; (at = message.find(msh_name.path())) != std::string::npos;)
                message.replace(at, msh_name.path().size(), path);
        read.format = mesh->format;
        read.source = path;
        _exit(send_mesh(pipe_ends[1], ok, read, message) ? 0 : 1);
    }
    close(pipe_ends[1]);
    bool ok = false;
    const bool received = receive_mesh(pipe_ends[0], &ok, mesh, error);
    close(pipe_ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (received) return ok;
    *mesh = ImportMesh{};
    if (WIFSIGNALED(status))
        *error = path + ": Gmsh failed on this file (its reader ended with signal " + std::to_string(WTERMSIG(status)) +
                 ", " + strsignal(WTERMSIG(status)) + "): the file is damaged";
    else
        *error = path + ": Gmsh failed on this file (its reader ended with exit status " +
                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + " before giving its contents)";
    return false;
}

}  // namespace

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
    struct stat info {};
    const std::uintmax_t file_size = fstat(fileno(file.get()), &info) == 0 ? static_cast<std::uintmax_t>(info.st_size) : 0;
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

    return read_in_child(path, file_size, mesh, error);
}
