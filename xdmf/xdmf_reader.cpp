/*
 * Turns an XDMF document into one mesh and its steps of arrays. read_xdmf checks the file, parses
 * it under a lock, resolves the XIncludes and hands the root to an XdmfReader, which walks the
 * Domain's grids in document order. The first grid whose topology is not Polyline, Polyvertex or
 * Edge_3 becomes the mesh, and later grids are matched to it by the text that names their data.
 * Arrays gather in an untimed and a timed list, which are merged into steps after the last grid. A
 * failure ends the walk with false and a message in *error.
 */
#include "xdmf/xdmf_reader.h"

#include <hdf5.h>
#include <libxml/parser.h>
#include <libxml/xinclude.h>
#include <libxml/xmlerror.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "xdmf/xdmf_data.h"

namespace {

// libxml2's parser set-up and the HDF5 library (not built for threads on
// Debian) hold global state: one read at a time.
std::mutex xdmf_mutex;

// The blank text between tags sits among the child nodes too, so the element test is needed. The
// name must match in case: "grid" is not a Grid.
bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Direct children only, in document order. XdmfReader::read depends on that order, since the first
// suitable grid becomes the mesh.
std::vector<const xmlNode*> children(const xmlNode* node, const char* name) {
    std::vector<const xmlNode*> found;
    for (const xmlNode* child = node->children; child; child = child->next)
        if (named(child, name)) found.push_back(child);
    return found;
}

// The first direct child of that name, or nullptr; further ones are ignored. XIncludes have to be
// resolved beforehand, or an included Topology would not be found here.
const xmlNode* child(const xmlNode* node, const char* name) {
    for (const xmlNode* c = node->children; c; c = c->next)
        if (named(c, name)) return c;
    return nullptr;
}

// XDMF's topology names (any case), as cell kinds.
struct TopologyRow {
    const char* name;
    CellKind kind;
    int nodes;  // nodes per cell; 0 where the file says (NodesPerElement or the item's Dimensions)
};

// Two spellings may mean the same cell, as Tet_10 and Tetrahedron_10 do. The solids share one
// kind, so the node count is what tells a Pyramid (5) from a Wedge (6). Keep each name unique: the
// lookup runs through the whole table and the last match would win.
const TopologyRow topologies[] = {
    {"Triangle", CellKind::triangle3, 3},        {"Triangle_6", CellKind::triangle6, 6},
    {"Tri_6", CellKind::triangle6, 6},           {"Quadrilateral", CellKind::quad4, 4},
    {"Quadrilateral_8", CellKind::quad8, 8},     {"Quad_8", CellKind::quad8, 8},
    {"Quadrilateral_9", CellKind::quad9, 9},     {"Quad_9", CellKind::quad9, 9},
    {"Polyvertex", CellKind::vertex, 0},         {"Polyline", CellKind::line, 0},
    {"Edge_3", CellKind::line, 3},               {"Tetrahedron", CellKind::solid, 4},
    {"Tetrahedron_10", CellKind::solid, 10},     {"Tet_10", CellKind::solid, 10},
    {"Pyramid", CellKind::solid, 5},             {"Pyramid_13", CellKind::solid, 13},
    {"Wedge", CellKind::solid, 6},               {"Wedge_15", CellKind::solid, 15},
    {"Wedge_18", CellKind::solid, 18},           {"Hexahedron", CellKind::solid, 8},
    {"Hexahedron_20", CellKind::solid, 20},      {"Hex_20", CellKind::solid, 20},
    {"Hexahedron_24", CellKind::solid, 24},      {"Hexahedron_27", CellKind::solid, 27},
    {"Hex_27", CellKind::solid, 27},
};

// A grid's topology and geometry as the file names them: two grids with the
// same text refer to the same mesh (DOLFINx's function grids include the
// mesh grid's by an XPointer).
std::string mesh_key(const xmlNode* topology, const xmlNode* geometry) {
    // The data is compared by its text, so no HDF5 file is opened for it and white space counts.
    // For an inline item the text is the values themselves. The topology and geometry types are
    // not part of the key.
    std::string key;
    for (const xmlNode* node : {topology, geometry}) {
        const xmlNode* item = child(node, "DataItem");
        if (!item) continue;
        // xmlNodeGetContent returns a copy that the caller owns, hence the xmlFree below.
        xmlChar* text = xmlNodeGetContent(item);
        key += xml_attribute(item, "Format") + "|" + xml_attribute(item, "Dimensions") + "|" +
               (text ? reinterpret_cast<const char*>(text) : "") + "\n";
        xmlFree(text);
    }
    return key;
}

// Reads one document into the mesh it is given. The mesh must be known before an array is read,
// because array sizes are checked against it, so on_mesh runs ahead of read_attributes for each
// grid. The mesh and the document's nodes are borrowed and must outlive the read. After a failure
// the mesh may be partly filled.
class XdmfReader {
public:
    XdmfReader(const std::string& path, ImportMesh* mesh) : path_(path), mesh_(mesh), heavy_(path) {}

    bool read(const xmlNode* root, std::string* error);

private:
    // The DataItem of `parent` (a Topology, Geometry or Attribute) and its dimensions.
    const xmlNode* data_item(const xmlNode* parent, const std::string& what, std::vector<std::int64_t>* dims,
                             std::string* error) const;
    bool read_mesh(const xmlNode* topology, const xmlNode* geometry, std::string* error);
    bool read_topology(const xmlNode* topology, CellBlock* block, std::string* error);
    bool read_geometry(const xmlNode* geometry, std::vector<double>* points, std::string* error);
    // Whether `grid` is on the mesh: its topology and geometry are the mesh's.
    bool on_mesh(const xmlNode* grid, bool in_series, bool* shares, std::string* error);
    bool read_attributes(const xmlNode* grid, std::vector<DataArray>* arrays, std::string* error);
    bool read_step_grid(const xmlNode* grid, std::string* error);

    std::string path_;
    ImportMesh* mesh_;
    HeavyFiles heavy_;
    // Once true, mesh_->blocks holds one block, mesh_->points its points, and mesh_key_ can be
    // compared.
    bool have_mesh_ = false;
    std::string mesh_key_;                                 // the mesh grid's topology and geometry, as named
    std::vector<DataArray> every_step_;                    // arrays of grids outside a series
    std::vector<std::pair<double, DataArray>> timed_;      // arrays of a series' grids, with their times
};

// A Topology's or Geometry's type: XDMF 3 calls it TopologyType or
// GeometryType, XDMF 2 also just Type.
std::string type_of(const xmlNode* node, const char* attribute) {
    // With neither attribute the result is "", which read_geometry takes as XYZ and read_topology
    // refuses.
    const std::string type = xml_attribute(node, attribute);
    return type.empty() ? xml_attribute(node, "Type") : type;
}

const xmlNode* XdmfReader::data_item(const xmlNode* parent, const std::string& what, std::vector<std::int64_t>* dims,
                                     std::string* error) const {
    // On success dims has at least one entry, each positive, so callers use dims[0] without a
    // test. On failure *error is already set and callers just pass the false on.
    const xmlNode* item = child(parent, "DataItem");
    if (!item) {
        *error = heavy_.where(parent) + ": " + what + ": expected a DataItem, found none";
        return nullptr;
    }
    return heavy_.dimensions(item, dims, error) ? item : nullptr;
}

bool XdmfReader::read_topology(const xmlNode* topology, CellBlock* block, std::string* error) {
    const std::string type = type_of(topology, "TopologyType");
    const TopologyRow* row = nullptr;
    for (const TopologyRow& r : topologies)
        if (strcasecmp(r.name, type.c_str()) == 0) row = &r;
    if (!row) {
        *error = heavy_.where(topology) + ": Topology: expected Triangle, Triangle_6, Quadrilateral, "
                                          "Quadrilateral_8 or Quadrilateral_9, found \"" + type + "\"";
        return false;
    }
    std::vector<std::int64_t> dims;
    const xmlNode* item = data_item(topology, "Topology", &dims, error);
    if (!item) return false;
    int nodes = row->nodes;
    if (nodes == 0) {
        const std::string given = xml_attribute(topology, "NodesPerElement");
        nodes = given.empty() ? (dims.size() > 1 ? static_cast<int>(dims[1]) : 1) : std::atoi(given.c_str());
    }
    const std::int64_t count = dims[0];
    const std::string declared = xml_attribute(topology, "NumberOfElements");
    // Dimensions are cells by nodes, as "200 3" for 200 triangles, and NumberOfElements, if given,
    // must equal the first. A single dimension passes as well when nothing contradicts it; the
    // division test after the read covers that case.
    if (dims.size() > 2 || (dims.size() == 2 && dims[1] != nodes) ||
        (!declared.empty() && std::atoll(declared.c_str()) != count)) {
        *error = heavy_.where(topology) + ": Topology: expected " + (declared.empty() ? std::string("N") : declared) +
                 " x " + std::to_string(nodes) + " node numbers for " + type + " cells, found Dimensions \"" +
                 xml_attribute(item, "Dimensions") + "\"";
        return false;
    }
    block->kind = row->kind;
    block->nodes_per_cell = nodes;
    block->source_type = "XDMF " + type;
    if (!heavy_.read(item, &block->connectivity, error)) return false;
    // A flat list has no second dimension to compare. Dimensions "10" for triangles gets this far
    // and fails, as 10 % 3 is 1, while "12" gives 4 cells.
    if (block->connectivity.size() % static_cast<std::size_t>(nodes) != 0) {
        *error = heavy_.where(item) + ": Topology: expected a whole number of " + std::to_string(nodes) +
                 "-node cells, found " + std::to_string(block->connectivity.size()) + " node numbers";
        return false;
    }
    return true;
}

bool XdmfReader::read_geometry(const xmlNode* geometry, std::vector<double>* points, std::string* error) {
    std::string type = type_of(geometry, "GeometryType");
    if (type.empty()) type = "XYZ";
    // A width of 0 marks a type that is refused.
    const int width = strcasecmp(type.c_str(), "XY") == 0 ? 2 : strcasecmp(type.c_str(), "XYZ") == 0 ? 3 : 0;
    if (width == 0) {
        *error = heavy_.where(geometry) + ": Geometry: expected GeometryType XY or XYZ, found \"" + type + "\"";
        return false;
    }
    std::vector<std::int64_t> dims;
    const xmlNode* item = data_item(geometry, "Geometry", &dims, error);
    if (!item) return false;
    // The product lets a flat list through: "12" as XYZ is 4 points. With two or more dimensions
    // the last must be the width, so "6 2" is refused as XYZ although 12 divides by 3.
    std::int64_t total = 1;
    for (std::int64_t d : dims) total *= d;
    if (total % width != 0 || (dims.size() >= 2 && dims.back() != width)) {
        *error = heavy_.where(geometry) + ": Geometry: expected " + std::to_string(width) + " coordinates per point (" +
                 type + "), found Dimensions \"" + xml_attribute(item, "Dimensions") + "\"";
        return false;
    }
    std::vector<double> values;
    if (!heavy_.read(item, &values, error)) return false;
    const std::size_t count = values.size() / width;
    // Points are stored with three coordinates whatever the file has. The zero fill supplies z for
    // XY: the values 1 2 3 4 become 1 2 0 3 4 0.
    points->assign(3 * count, 0.0);
    for (std::size_t p = 0; p < count; ++p) std::copy_n(&values[p * width], width, &(*points)[3 * p]);
    return true;
}

bool XdmfReader::read_mesh(const xmlNode* topology, const xmlNode* geometry, std::string* error) {
    CellBlock block;
    // The cells go to a local block and the points straight into the mesh. Both are needed before
    // the node numbers can be checked.
    if (!read_topology(topology, &block, error) || !read_geometry(geometry, &mesh_->points, error)) return false;
    const std::int64_t points = static_cast<std::int64_t>(mesh_->points.size() / 3);
    // Node numbers count from 0, while the message counts cells from 1: entry 7 of a triangle list
    // is in cell 7 / 3 + 1 = 3.
    for (std::size_t i = 0; i < block.connectivity.size(); ++i) {
        const std::int64_t p = block.connectivity[i];
        if (p < 0 || p >= points) {
            *error = heavy_.where(topology) + ": Topology: cell " + std::to_string(i / block.nodes_per_cell + 1) +
                     " refers to point " + std::to_string(p) + ", expected 0 to " + std::to_string(points - 1) +
                     " (the Geometry's " + std::to_string(points) + " points)";
            return false;
        }
    }
    // The block joins the mesh after every node number has passed. The key and the flag are set
    // along with it, since on_mesh compares keys as soon as the flag is true.
    mesh_->blocks.push_back(std::move(block));
    mesh_key_ = mesh_key(topology, geometry);
    have_mesh_ = true;
    return true;
}

// A grid becomes the mesh, repeats it or stands apart. Standing apart is an error within a series;
// elsewhere it leaves a note and *shares false, so that the caller skips the grid's arrays. A
// false return means an error, not a grid that stands apart.
bool XdmfReader::on_mesh(const xmlNode* grid, bool in_series, bool* shares, std::string* error) {
    const xmlNode* topology = child(grid, "Topology");
    const xmlNode* geometry = child(grid, "Geometry");
    *shares = false;
    if (!topology || !geometry) {
        *error = heavy_.where(grid) + ": Grid \"" + xml_attribute(grid, "Name") +
                 "\": expected a Topology and a Geometry, found " + (topology ? "no Geometry" : "no Topology");
        return false;
    }
    if (!have_mesh_) {
        const std::string type = type_of(topology, "TopologyType");
        // Facet or point tags before the mesh: not the mesh.
        const bool lower = strcasecmp(type.c_str(), "Polyline") == 0 || strcasecmp(type.c_str(), "Polyvertex") == 0 ||
                           strcasecmp(type.c_str(), "Edge_3") == 0;
        // An unknown type is tried as the mesh too, and so fails in read_topology with a message.
        // Once there is a mesh, a grid with such a type and data of its own is merely left out,
        // unless it is in a series.
        if (!lower) {
            if (!read_mesh(topology, geometry, error)) return false;
            *shares = true;
            return true;
        }
    } else if (mesh_key(topology, geometry) == mesh_key_) {
        *shares = true;
        return true;
    }
    // Grids that are not on the mesh end up here, including a Polyline grid met before there is a
    // mesh.
    if (in_series) {
        *error = heavy_.where(grid) + ": Grid \"" + xml_attribute(grid, "Name") +
                 "\": expected the mesh of the other steps, found a mesh of its own (a mesh that changes from step to "
                 "step cannot be shown)";
        return false;
    }
    mesh_->notes.push_back("grid \"" + xml_attribute(grid, "Name") +
                           "\" left out: cells of its own (tags of facets or cells)");
    return true;
}

bool XdmfReader::read_attributes(const xmlNode* grid, std::vector<DataArray>* arrays, std::string* error) {
    const std::size_t points = mesh_->points.size() / 3;
    // Needs a mesh: callers come here after on_mesh has placed the grid on it. read_mesh succeeds
    // at most once per reader, so the front block is the only one.
    const CellBlock& block = mesh_->blocks.front();
    const std::size_t cells = block.connectivity.size() / static_cast<std::size_t>(block.nodes_per_cell);
    for (const xmlNode* attribute : children(grid, "Attribute")) {
        DataArray array;
        array.name = xml_attribute(attribute, "Name");
        std::string center = xml_attribute(attribute, "Center");
        // A missing Center means Node. Unlike the topology and geometry types, the word must match
        // in case.
        if (center.empty()) center = "Node";
        const std::string where = heavy_.where(attribute) + ": Attribute \"" + array.name + "\"";
        if (center != "Node" && center != "Cell") {
            *error = where + ": expected Center Node or Cell, found " + center;
            return false;
        }
        std::vector<std::int64_t> dims;
        const xmlNode* item = data_item(attribute, "Attribute \"" + array.name + "\"", &dims, error);
        if (!item) return false;
        const bool on_points = center == "Node";
        const std::size_t expected = on_points ? points : cells;
        // The first dimension counts points or cells, and must agree before the values are read.
        if (static_cast<std::size_t>(dims[0]) != expected) {
            *error = where + ": expected values at the " + std::to_string(expected) + (on_points ? " points" : " cells") +
                     " of the mesh, found Dimensions \"" + xml_attribute(item, "Dimensions") + "\"";
            return false;
        }
        // The remaining dimensions multiply into the components per point or cell: "100" gives 1,
        // "100 3" gives 3 and "100 3 3" gives 9.
        std::int64_t components = 1;
        for (std::size_t d = 1; d < dims.size(); ++d) components *= dims[d];
        array.components = static_cast<int>(components);
        array.location = on_points ? DataLocation::points : DataLocation::cells;
        if (!heavy_.read(item, &array.values, error)) return false;
        arrays->push_back(std::move(array));
    }
    return true;
}

bool XdmfReader::read_step_grid(const xmlNode* grid, std::string* error) {
    const xmlNode* time = child(grid, "Time");
    const std::string value = time ? xml_attribute(time, "Value") : "";
    char* end = nullptr;
    const double t = std::strtod(value.c_str(), &end);
    // The whole text must be a number: "0.5" passes and "0.5s" does not. The empty string needs
    // its own test, because strtod then stops at the terminating zero and would look successful
    // with 0.
    if (value.empty() || *end != '\0') {
        *error = heavy_.where(time ? time : grid) + ": Grid \"" + xml_attribute(grid, "Name") +
                 "\" of a temporal collection: expected <Time Value=\"...\"/>, found " +
                 (time ? "Value \"" + value + "\"" : std::string("no Time"));
        return false;
    }
    bool shares = false;
    // shares needs no look afterwards: within a series on_mesh succeeds only for a grid that is on
    // the mesh.
    if (!on_mesh(grid, true, &shares, error)) return false;
    std::vector<DataArray> arrays;
    if (!read_attributes(grid, &arrays, error)) return false;
    // The arrays stay in file order with their times; read() sorts them into steps once all times
    // are known.
    for (DataArray& array : arrays) timed_.emplace_back(t, std::move(array));
    return true;
}

bool XdmfReader::read(const xmlNode* root, std::string* error) {
    const xmlNode* domain = child(root, "Domain");
    if (!domain) {
        *error = heavy_.where(root) + ": expected a Domain in Xdmf, found none";
        return false;
    }
    bool series = false;
    for (const xmlNode* grid : children(domain, "Grid")) {
        std::string type = xml_attribute(grid, "GridType");
        // A grid without a GridType counts as Uniform. Its arrays carry no time and go to
        // every_step_, even when the grid comes after a collection; a Time element in it is not
        // looked at.
        if (type.empty() || type == "Uniform") {
            bool shares = false;
            if (!on_mesh(grid, false, &shares, error)) return false;
            if (shares && !read_attributes(grid, &every_step_, error)) return false;
            continue;
        }
        const std::string collection = xml_attribute(grid, "CollectionType");
        if (type != "Collection" || collection != "Temporal") {
            *error = heavy_.where(grid) + ": Grid \"" + xml_attribute(grid, "Name") +
                     "\": expected a Uniform grid or a Temporal collection, found GridType " + type +
                     (collection.empty() ? "" : " " + collection);
            return false;
        }
        series = true;
        for (const xmlNode* step : children(grid, "Grid"))
            if (!read_step_grid(step, error)) return false;
    }
    // Reached without a mesh when the Domain has no grids, when its collections are empty, or when
    // its grids were all left out as lines or points.
    if (!have_mesh_) {
        *error = path_ + ": expected a Grid with a Topology of triangles or quads, found none";
        return false;
    }
    // The steps: every time of every collection, in ascending order.
    std::vector<double> times;
    // Two collections with u and p at times 0 and 0.5 give 0, 0.5, 0, 0.5 here, and after sorting
    // and removing repeats 0, 0.5. Times are equal only when their doubles are.
    for (const auto& [t, array] : timed_) times.push_back(t);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // Without timed arrays there is still one step, at 0, to hold the untimed ones.
    if (times.empty()) times.push_back(0);
    mesh_->steps.assign(times.size(), ImportStep{});
    for (std::size_t s = 0; s < times.size(); ++s) {
        mesh_->steps[s].time = times[s];
        mesh_->steps[s].has_time = series;
        // Each step gets its own copy of the untimed arrays, ahead of its timed ones.
        mesh_->steps[s].arrays = every_step_;
    }
    for (auto& [t, array] : timed_) {
        // times is sorted and was built from these same values, so the search lands on the array's
        // own time; its index is the step's index.
        ImportStep& step = mesh_->steps[std::lower_bound(times.begin(), times.end(), t) - times.begin()];
        step.arrays.push_back(std::move(array));
    }
    // Checked after the merge, because a name can clash between an untimed and a timed array or
    // between two collections. The same name in different steps is fine. A point array and a cell
    // array of one name clash too, as the location is not compared.
    for (const ImportStep& step : mesh_->steps) {
        for (std::size_t a = 0; a < step.arrays.size(); ++a) {
            for (std::size_t b = 0; b < a; ++b) {
                if (step.arrays[a].name == step.arrays[b].name) {
                    *error = path_ + ":" + step.arrays[a].name + ": expected one array of that name" +
                             (series ? " at time " + std::to_string(step.time) : std::string()) + ", found two";
                    return false;
                }
            }
        }
    }
    return true;
}

std::string xml_error_text(const xmlError* e) {
    if (!e || !e->message) return "not well-formed XML";
    // libxml2 ends its messages with a newline, which would break up the one-line error.
    std::string message = e->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message;
}

// libxml2's complaints, kept instead of printed: the XInclude ones say best what failed.
struct XmlErrors {
    std::string xinclude;  // "LINE: ..." of the first XInclude message
    // Static, so that libxml2 can call it as a plain function; self is the XmlErrors pointer given
    // at registration. Messages from other parts of libxml2 are dropped here.
    static void keep(void* self, xmlErrorPtr e) {
        auto* errors = static_cast<XmlErrors*>(self);
        if (e && e->domain == XML_FROM_XINCLUDE && errors->xinclude.empty())
            errors->xinclude = std::to_string(e->line) + ": expected XIncludes that resolve, found: " + xml_error_text(e);
    }
};

// For its scope, libxml2 reports to `errors` rather than on standard error.
struct XmlErrorsKept {
    // libxml2 keeps the bare pointer, so errors must outlive this object. The handler is global
    // state, so the lock must be held as well.
    explicit XmlErrorsKept(XmlErrors* errors) { xmlSetStructuredErrorFunc(errors, &XmlErrors::keep); }
    ~XmlErrorsKept() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    XmlErrorsKept(const XmlErrorsKept&) = delete;
    XmlErrorsKept& operator=(const XmlErrorsKept&) = delete;
};


}  // namespace

bool read_xdmf(const std::string& path, const ImportOptions& /*options*/, ImportMesh* mesh, std::string* error) {
    // The two tests on the file come before the mesh is reset, so a file that is missing or empty
    // leaves the caller's mesh as it was.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        *error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    if (info.st_size == 0) {
        *error = path + ": expected an XDMF file (XML), found an empty file";
        return false;
    }
    *mesh = ImportMesh{};
    mesh->source = path;
    mesh->format = "XDMF";

    // Held to the end of the function. The objects declared below are destroyed before the lock is
    // released, so the HDF5 files, the document and the error handler are also given up under it.
    std::lock_guard<std::mutex> lock(xdmf_mutex);
    // HDF5 prints its error stack unless told not to; the messages here say what failed.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    XmlErrors errors;
    XmlErrorsKept kept(&errors);
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> context(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!context) {
        *error = path + ": out of memory for the XML parser";
        return false;
    }
    // NONET keeps the parser from fetching over the network. HUGE lifts libxml2's limit on the
    // size of a text node, which a large inline DataItem could exceed.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(xmlCtxtReadFile(context.get(), path.c_str(), nullptr, options),
                                                      xmlFreeDoc);
    if (!doc) {
        const xmlError* e = xmlCtxtGetLastError(context.get());
        *error = path + ":" + std::to_string(e ? e->line : 0) + ": expected well-formed XML, found: " + xml_error_text(e);
        return false;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !named(root, "Xdmf")) {
        *error = path + ": expected an XML document whose root is Xdmf, found " +
                 (root ? "<" + std::string(reinterpret_cast<const char*>(root->name)) + ">" : std::string("none"));
        return false;
    }
    // DOLFINx's function grids take the mesh grid's Topology and Geometry by an XInclude XPointer.
    if (xmlXIncludeProcessFlags(doc.get(), options | XML_PARSE_NOXINCNODE) < 0) {
        *error = path + ":" + (errors.xinclude.empty() ? "0: expected XIncludes that resolve" : errors.xinclude);
        return false;
    }
    // The reader works on nodes that doc owns, after the XIncludes have put the shared Topology
    // and Geometry into their grids.
    XdmfReader reader(path, mesh);
    return reader.read(root, error);
}
