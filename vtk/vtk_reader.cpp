#include "vtk/vtk_reader.h"

#include <vtkAppendFilter.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCellTypes.h>
#include <vtkDataArray.h>
#include <vtkDataSetAttributes.h>
#include <vtkDoubleArray.h>
#include <vtkFieldData.h>
#include <vtkFloatArray.h>
#include <vtkLogger.h>
#include <vtkObjectFactory.h>
#include <vtkOutputWindow.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>
#include <vtkUnstructuredGrid.h>
#include <vtkUnstructuredGridReader.h>
#include <vtkXMLDataElement.h>
#include <vtkXMLDataParser.h>
#include <vtkXMLUnstructuredGridReader.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// VTK's message without its source file and object address: "ERROR: In
// .../vtkXMLReader.cxx, line 42\nvtkXMLUnstructuredGridReader (0x..): text".
std::string vtk_words(const std::string& message)
{
    std::string m = message;
    const std::size_t object = m.find("): ");
    if (object != std::string::npos) m = m.substr(object + 3);
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ' || m.back() == '\r')) m.pop_back();
    for (char& c : m)
        if (c == '\n') c = ' ';
    return m;
}

// VTK's readers report through its output window: this one keeps the
// errors of a read so that they become the read's message, and shows
// nothing on the console.
class CaptureWindow : public vtkOutputWindow {
public:
    static CaptureWindow* New();
    vtkTypeMacro(CaptureWindow, vtkOutputWindow);
    void DisplayText(const char*) override {}
    // The read's message: its errors in order, the first naming the fault
    // and a later one often the array ("Zlib error ...; Cannot read point
    // data array "u" ...").
    void DisplayErrorText(const char* text) override
    {
        const std::string words = vtk_words(text);
        // The pipeline's own report of a failed request adds nothing but addresses.
        if (words.find("returned failure for request") != std::string::npos) return;
        if (first_error.find(words) != std::string::npos || count_ >= 3) return;
        first_error += (first_error.empty() ? "" : first_error.back() == '.' ? " " : "; ") + words;
        ++count_;
    }
    void clear()
    {
        first_error.clear();
        count_ = 0;
    }
    void DisplayWarningText(const char*) override {}
    void DisplayGenericWarningText(const char*) override {}
    void DisplayDebugText(const char*) override {}
    std::string first_error;  // of the read under way

private:
    int count_ = 0;  // errors kept
};
vtkStandardNewMacro(CaptureWindow);

CaptureWindow* capture()
{
    static vtkSmartPointer<CaptureWindow> window;
    static std::once_flag once;
    std::call_once(once, [] {
        window = vtkSmartPointer<CaptureWindow>::New();
        vtkOutputWindow::SetInstance(window);
        // VTK's logger would print the same errors on standard error.
        vtkLogger::SetStderrVerbosity(vtkLogger::VERBOSITY_OFF);
    });
    return window;
}

std::string file_name(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool readable(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return static_cast<bool>(f);
}

// A read through one of VTK's readers: its output, or the first error it reported.
template <class Reader>
vtkSmartPointer<vtkUnstructuredGrid> run_reader(const std::string& path, const char* what, std::string* error)
{
    if (!readable(path)) {
        *error = path + ": expected " + what + ", found no readable file";
        return nullptr;
    }
    CaptureWindow* window = capture();
    window->clear();
    auto reader = vtkSmartPointer<Reader>::New();
    reader->SetFileName(path.c_str());
    reader->Update();
    vtkUnstructuredGrid* grid = reader->GetOutput();
    if (!window->first_error.empty() || reader->GetErrorCode() != 0 || !grid) {
        *error = path + ": expected " + what + ", found a file VTK's reader refuses: " +
                 (window->first_error.empty() ? std::string("error code ") + std::to_string(reader->GetErrorCode())
                                              : window->first_error);
        return nullptr;
    }
    return vtkSmartPointer<vtkUnstructuredGrid>(grid);
}

// The grids as one, appended by VTK's filter (`what` names them in a
// message: "pieces", "parts of step 2").
vtkSmartPointer<vtkUnstructuredGrid> append_grids(const std::vector<vtkSmartPointer<vtkUnstructuredGrid>>& grids,
                                                  const std::string& path, const std::string& what, std::string* error)
{
    if (grids.size() == 1) return grids.front();
    auto append = vtkSmartPointer<vtkAppendFilter>::New();
    for (const auto& grid : grids) append->AddInputData(grid);
    CaptureWindow* window = capture();
    window->clear();
    append->Update();
    if (!window->first_error.empty()) {
        *error = path + ": expected " + what + " that VTK can append, found: " + window->first_error;
        return nullptr;
    }
    return vtkSmartPointer<vtkUnstructuredGrid>(append->GetOutput());
}

// The pieces of a .pvtu, each read once: DOLFINx 0.5.2 lists its one piece
// once per function written, and VTK's reader would read it that many times.
// The pieces are read by VTK's reader and appended by VTK's filter.
vtkSmartPointer<vtkUnstructuredGrid> read_pieces(const std::string& path, std::size_t* repeated, std::string* error)
{
    const char* what = "a VTK XML parallel unstructured grid (.pvtu)";
    if (!readable(path)) {
        *error = path + ": expected " + std::string(what) + ", found no readable file";
        return nullptr;
    }
    CaptureWindow* window = capture();
    window->clear();
    auto parser = vtkSmartPointer<vtkXMLDataParser>::New();
    parser->SetFileName(path.c_str());
    vtkXMLDataElement* root = parser->Parse() ? parser->GetRootElement() : nullptr;
    vtkXMLDataElement* grid = root ? root->FindNestedElementWithName("PUnstructuredGrid") : nullptr;
    if (!grid) {
        *error = path + ": expected " + what + ", found " +
                 (root ? std::string("no PUnstructuredGrid element")
                       : "XML that VTK's parser refuses" +
                             (window->first_error.empty() ? std::string() : ": " + window->first_error));
        return nullptr;
    }
    std::vector<std::string> sources;
    *repeated = 0;
    for (int k = 0; k < grid->GetNumberOfNestedElements(); ++k) {
        vtkXMLDataElement* e = grid->GetNestedElement(k);
        if (std::strcmp(e->GetName(), "Piece") != 0) continue;
        const char* source = e->GetAttribute("Source");
        if (!source || !*source) {
            *error = path + ": expected a Source attribute in Piece " + std::to_string(sources.size() + 1) + ", found none";
            return nullptr;
        }
        const std::string file = source[0] == '/' ? std::string(source) : folder_of(path) + source;
        bool seen = false;
        for (const std::string& s : sources) seen = seen || s == file;
        if (seen)
            ++*repeated;
        else
            sources.push_back(file);
    }
    if (sources.empty()) {
        *error = path + ": expected Piece elements naming the pieces, found none";
        return nullptr;
    }
    std::vector<vtkSmartPointer<vtkUnstructuredGrid>> pieces;
    for (const std::string& file : sources) {
        vtkSmartPointer<vtkUnstructuredGrid> piece = run_reader<vtkXMLUnstructuredGridReader>(
            file, ("a VTK XML unstructured grid, a piece of " + file_name(path)).c_str(), error);
        if (!piece) return nullptr;
        pieces.push_back(piece);
    }
    return append_grids(pieces, path, "pieces", error);
}

// What a VTK cell type becomes. Lagrange cells of degree 1 and 2 have the
// node order of the linear and quadratic cells (corners counter-clockwise,
// then one node per edge in edge order 0-1, 1-2, 2-3 (VTK runs it 3-2: the
// same single node), 3-0, then the centre), which is CalculiX's order too.
struct VtkKind {
    CellKind kind = CellKind::solid;
    const int* order = nullptr;  // the file's local node of each node of ours; null: the same order
    bool known = false;
};

constexpr int pixel_order[4] = {0, 1, 3, 2};  // a pixel's corners run along x, then y

VtkKind vtk_kind(int type, vtkIdType points)
{
    switch (type) {
    case VTK_TRIANGLE: return {CellKind::triangle3, nullptr, true};
    case VTK_QUAD: return {CellKind::quad4, nullptr, true};
    case VTK_PIXEL: return {CellKind::quad4, pixel_order, true};
    case VTK_QUADRATIC_TRIANGLE: return {CellKind::triangle6, nullptr, true};
    case VTK_QUADRATIC_QUAD: return {CellKind::quad8, nullptr, true};
    case VTK_BIQUADRATIC_QUAD: return {CellKind::quad9, nullptr, true};
    case VTK_POLYGON:
        if (points == 3) return {CellKind::triangle3, nullptr, true};
        if (points == 4) return {CellKind::quad4, nullptr, true};
        return {};
    case VTK_LAGRANGE_TRIANGLE:
        if (points == 3) return {CellKind::triangle3, nullptr, true};
        if (points == 6) return {CellKind::triangle6, nullptr, true};
        return {};
    case VTK_LAGRANGE_QUADRILATERAL:
        if (points == 4) return {CellKind::quad4, nullptr, true};
        if (points == 9) return {CellKind::quad9, nullptr, true};
        return {};
    default: break;
    }
    const int dimension = vtkCellTypes::GetDimension(static_cast<unsigned char>(type));
    if (dimension == 0) return {CellKind::vertex, nullptr, true};
    if (dimension == 1) return {CellKind::line, nullptr, true};
    if (dimension == 3) return {CellKind::solid, nullptr, true};
    return {};  // a plane kind that is not converted
}

std::string type_name(int type)
{
    const char* name = vtkCellTypes::GetClassNameFromTypeId(type);
    return "VTK type " + std::to_string(type) + (name && *name ? std::string(" (") + name + ")" : std::string());
}

bool ignored_array(const char* name)
{
    if (!name) return false;
    return std::strcmp(name, vtkDataSetAttributes::GhostArrayName()) == 0 ||
           std::strcmp(name, "vtkOriginalPointIds") == 0 || std::strcmp(name, "vtkOriginalCellIds") == 0;
}

// The cells of a grid that are kept: all but ghost cells (copies of a
// neighbouring piece's cells, as DOLFINx writes with its ghost layer).
std::vector<vtkIdType> kept_cells(vtkUnstructuredGrid* grid, std::size_t* ghosts)
{
    const vtkIdType count = grid->GetNumberOfCells();
    vtkUnsignedCharArray* ghost = grid->GetCellGhostArray();
    std::vector<vtkIdType> kept;
    kept.reserve(static_cast<std::size_t>(count));
    for (vtkIdType c = 0; c < count; ++c)
        if (!ghost || (ghost->GetValue(c) & vtkDataSetAttributes::DUPLICATECELL) == 0)
            kept.push_back(c);
        else
            ++*ghosts;
    return kept;
}

void copy_tuples(vtkDataArray* a, const std::vector<vtkIdType>* rows, std::vector<double>* out)
{
    const std::size_t c = static_cast<std::size_t>(a->GetNumberOfComponents());
    const std::size_t n = rows ? rows->size() : static_cast<std::size_t>(a->GetNumberOfTuples());
    out->resize(c * n);
    double* to = out->data();
    if (auto* d = vtkDoubleArray::SafeDownCast(a); d && !rows) {
        std::memcpy(to, d->GetPointer(0), sizeof(double) * c * n);
        return;
    }
    if (auto* f = vtkFloatArray::SafeDownCast(a); f && !rows) {
        const float* from = f->GetPointer(0);
        for (std::size_t k = 0; k < c * n; ++k) to[k] = from[k];
        return;
    }
    for (std::size_t t = 0; t < n; ++t) {
        const vtkIdType row = rows ? (*rows)[t] : static_cast<vtkIdType>(t);
        for (std::size_t j = 0; j < c; ++j) to[c * t + j] = a->GetComponent(row, static_cast<int>(j));
    }
}

void copy_arrays(vtkDataSetAttributes* data, DataLocation location, const std::vector<vtkIdType>* rows,
                 ImportStep* step, std::vector<std::string>* skipped)
{
    for (int k = 0; k < data->GetNumberOfArrays(); ++k) {
        vtkAbstractArray* abstract = data->GetAbstractArray(k);
        const char* name = abstract->GetName();
        if (ignored_array(name)) continue;
        vtkDataArray* a = vtkDataArray::SafeDownCast(abstract);
        if (!a) {
            skipped->push_back(name ? name : "(unnamed)");
            continue;
        }
        DataArray out;
        out.name = name && *name ? name : "(unnamed)";
        out.location = location;
        out.components = a->GetNumberOfComponents();
        copy_tuples(a, rows, &out.values);
        step->arrays.push_back(std::move(out));
    }
}

// The time a dataset holds in its field data (TimeValue, as VTK's writers and ParaView put it).
void field_time(vtkUnstructuredGrid* grid, ImportStep* step)
{
    vtkFieldData* fd = grid->GetFieldData();
    vtkDataArray* t = fd ? fd->GetArray("TimeValue") : nullptr;
    if (t && t->GetNumberOfTuples() >= 1 && t->GetNumberOfComponents() >= 1) {
        step->time = t->GetComponent(0, 0);
        step->has_time = true;
    }
}

struct GridRead {
    std::size_t ghosts = 0;         // ghost cells left out
    std::size_t merged = 0;         // points given again by another piece, kept once
    std::size_t differing = 0;      // of those, points whose values differ between the pieces
    std::size_t repeated = 0;       // Piece entries of a .pvtu naming a piece named before
    std::vector<std::string> skipped;  // arrays that are not numbers
};

// The grid's points (merged by position when `merge`), cells and arrays.
// The first grid of a file gives the mesh; the others (later steps) must
// have the same points and cells, and give only their arrays.
bool take_grid(vtkUnstructuredGrid* grid, const std::string& where, bool merge, bool first, ImportMesh* mesh,
               ImportStep* step, GridRead* read, std::string* error)
{
    read->ghosts = read->merged = read->differing = 0;
    const vtkIdType points = grid->GetNumberOfPoints();
    std::vector<double> xyz(3 * static_cast<std::size_t>(points));
    if (points > 0) {
        vtkDataArray* p = grid->GetPoints()->GetData();
        copy_tuples(p, nullptr, &xyz);
    }
    // The place of each file point among the points kept, and the file point of each kept one.
    std::vector<vtkIdType> place(static_cast<std::size_t>(points)), kept_points;
    if (merge) {
        struct Key {
            double x, y, z;
            bool operator==(const Key& o) const
            {
                return std::memcmp(this, &o, sizeof(Key)) == 0;
            }
        };
        struct Hash {
            std::size_t operator()(const Key& k) const
            {
                std::uint64_t h[3];
                std::memcpy(h, &k, sizeof h);
                return static_cast<std::size_t>((h[0] * 0x9E3779B97F4A7C15ull) ^ (h[1] * 0xC2B2AE3D27D4EB4Full) ^ h[2]);
            }
        };
        // A ghost point is a copy of a point another piece owns.
        vtkUnsignedCharArray* ghosts = grid->GetPointGhostArray();
        auto ghost = [ghosts](vtkIdType k) {
            return ghosts && (ghosts->GetValue(k) & vtkDataSetAttributes::DUPLICATEPOINT) != 0;
        };
        std::unordered_map<Key, vtkIdType, Hash> seen;
        seen.reserve(static_cast<std::size_t>(points));
        for (vtkIdType k = 0; k < points; ++k) {
            Key key{xyz[3 * k] + 0.0, xyz[3 * k + 1] + 0.0, xyz[3 * k + 2] + 0.0};  // + 0.0: -0 and 0 are one place
            auto [it, fresh] = seen.emplace(key, static_cast<vtkIdType>(kept_points.size()));
            if (fresh)
                kept_points.push_back(k);
            else if (ghost(kept_points[static_cast<std::size_t>(it->second)]) && !ghost(k))
                kept_points[static_cast<std::size_t>(it->second)] = k;  // the owning piece's values are the solver's
            place[static_cast<std::size_t>(k)] = it->second;
        }
        read->merged = static_cast<std::size_t>(points) - kept_points.size();
    } else {
        for (vtkIdType k = 0; k < points; ++k) place[static_cast<std::size_t>(k)] = k;
    }
    const std::size_t kept_count = merge ? kept_points.size() : static_cast<std::size_t>(points);

    std::vector<vtkIdType> cells = kept_cells(grid, &read->ghosts);
    std::vector<CellBlock> blocks;
    vtkCellArray* array = grid->GetCells();
    int block_type = -1;  // the VTK type of the last block's cells
    for (vtkIdType c : cells) {
        vtkIdType n = 0;
        const vtkIdType* ids = nullptr;
        array->GetCellAtId(c, n, ids);
        const int type = grid->GetCellType(c);
        const VtkKind k = vtk_kind(type, n);
        if (!k.known) {
            *error = where + ": expected cells of VTK types 5, 8, 9, 22, 23, 28, 69 or 70 (of degree 1 or 2), lines, "
                             "points or 3-D kinds, found cell " + std::to_string(c) + " of " + type_name(type) +
                     " with " + std::to_string(n) + " points";
            return false;
        }
        const int per = is_surface_kind(k.kind) ? cell_kind_nodes(k.kind) : static_cast<int>(n);
        // A run of cells of one VTK type and size is one block.
        if (blocks.empty() || type != block_type || blocks.back().nodes_per_cell != per) {
            CellBlock b;
            b.kind = k.kind;
            b.nodes_per_cell = per;
            b.source_type = type_name(type);
            blocks.push_back(std::move(b));
            block_type = type;
        }
        std::vector<std::int64_t>& to = blocks.back().connectivity;
        for (int i = 0; i < per; ++i) {
            const vtkIdType id = ids[k.order ? k.order[i] : i];
            // An index past the points is left for the mesh check to name.
            to.push_back(id >= 0 && id < points ? place[static_cast<std::size_t>(id)] : id);
        }
    }

    std::vector<double> kept_xyz;
    if (merge) {
        kept_xyz.resize(3 * kept_count);
        for (std::size_t k = 0; k < kept_count; ++k)
            for (int j = 0; j < 3; ++j) kept_xyz[3 * k + j] = xyz[3 * static_cast<std::size_t>(kept_points[k]) + j];
    } else {
        kept_xyz.swap(xyz);
    }
    if (first) {
        mesh->points = std::move(kept_xyz);
        mesh->blocks = std::move(blocks);
    } else {
        bool same = mesh->points == kept_xyz && mesh->blocks.size() == blocks.size();
        for (std::size_t b = 0; same && b < blocks.size(); ++b)
            same = blocks[b].kind == mesh->blocks[b].kind && blocks[b].connectivity == mesh->blocks[b].connectivity;
        if (!same) {
            *error = where + ": expected the mesh of the series' first step, found other points or cells (a series "
                             "whose mesh changes is not converted; take a step with --step K)";
            return false;
        }
    }

    copy_arrays(grid->GetPointData(), DataLocation::points, merge ? &kept_points : nullptr, step, &read->skipped);
    if (merge) {
        // Points given by two pieces: the owner's values are kept (else the
        // first piece's); count the copies whose values differ from them.
        std::vector<bool> differs(static_cast<std::size_t>(points), false);
        for (const DataArray& a : step->arrays) {
            if (a.location != DataLocation::points) continue;
            vtkDataArray* from = grid->GetPointData()->GetArray(a.name.c_str());
            if (!from) continue;
            const std::size_t c = static_cast<std::size_t>(a.components);
            for (vtkIdType k = 0; k < points; ++k) {
                const std::size_t p = static_cast<std::size_t>(place[static_cast<std::size_t>(k)]);
                if (kept_points[p] == k) continue;
                for (std::size_t j = 0; j < c; ++j)
                    if (from->GetComponent(k, static_cast<int>(j)) != a.values[c * p + j]) differs[static_cast<std::size_t>(k)] = true;
            }
        }
        for (bool d : differs) read->differing += d;
    }
    const bool all_cells = cells.size() == static_cast<std::size_t>(grid->GetNumberOfCells());
    copy_arrays(grid->GetCellData(), DataLocation::cells, all_cells ? nullptr : &cells, step, &read->skipped);
    field_time(grid, step);
    return true;
}

void add_notes(const GridRead& read, ImportMesh* mesh)
{
    if (read.ghosts > 0)
        mesh->notes.push_back(std::to_string(read.ghosts) + " ghost cells (copies of a neighbouring piece's cells) left out");
    if (read.repeated > 0)
        mesh->notes.push_back(std::to_string(read.repeated) + " Piece entries naming a piece named before read once");
    if (read.merged > 0)
        mesh->notes.push_back("pieces merged: " + std::to_string(read.merged) +
                              " points given again on piece borders kept once by position");
    if (read.differing > 0)
        mesh->notes.push_back(std::to_string(read.differing) +
                              " of those copies hold other values than the kept point: the owning piece's values (else the "
                              "first piece's) are kept");
    for (const std::string& s : read.skipped) mesh->notes.push_back("array " + s + " left out: it holds no numbers");
}

template <class Reader>
bool read_one(const std::string& path, const char* what, const char* format, bool merge, ImportMesh* mesh,
              std::string* error)
{
    vtkSmartPointer<vtkUnstructuredGrid> grid = run_reader<Reader>(path, what, error);
    if (!grid) return false;
    mesh->source = path;
    mesh->format = format;
    mesh->steps.assign(1, ImportStep{});
    GridRead read;
    if (!take_grid(grid, path, merge, true, mesh, &mesh->steps.front(), &read, error)) return false;
    add_notes(read, mesh);
    return true;
}

}  // namespace

bool read_vtu(const std::string& path, const ImportOptions&, ImportMesh* mesh, std::string* error)
{
    return read_one<vtkXMLUnstructuredGridReader>(path, "a VTK XML unstructured grid", "VTK XML unstructured grid",
                                                  false, mesh, error);
}

bool read_pvtu(const std::string& path, const ImportOptions&, ImportMesh* mesh, std::string* error)
{
    std::size_t repeated = 0;
    vtkSmartPointer<vtkUnstructuredGrid> grid = read_pieces(path, &repeated, error);
    if (!grid) return false;
    mesh->source = path;
    mesh->format = "VTK XML parallel unstructured grid";
    mesh->steps.assign(1, ImportStep{});
    GridRead read;
    if (!take_grid(grid, path, true, true, mesh, &mesh->steps.front(), &read, error)) return false;
    read.repeated = repeated;
    add_notes(read, mesh);
    return true;
}

bool read_legacy_vtk(const std::string& path, const ImportOptions&, ImportMesh* mesh, std::string* error)
{
    auto probe = vtkSmartPointer<vtkUnstructuredGridReader>::New();
    probe->SetFileName(path.c_str());
    capture()->clear();
    if (readable(path) && !probe->IsFileUnstructuredGrid()) {
        *error = path + ": expected a legacy VTK file of DATASET UNSTRUCTURED_GRID, found another dataset (only "
                        "unstructured grids are converted)";
        return false;
    }
    if (read_one<vtkUnstructuredGridReader>(path, "a legacy VTK unstructured grid", "legacy VTK unstructured grid",
                                            false, mesh, error))
        return true;
    // meshio (and so SfePy) writes integer arrays of version 5.1 files with
    // type names that this VTK's legacy reader does not know.
    if (error->find("Unsupported data type: vtktype") != std::string::npos)
        *error += " (write the file as .vtu, or as a legacy file of version 4.2: meshio.write(..., fmt_version=\"4.2\"))";
    return false;
}

bool read_pvd(const std::string& path, const ImportOptions& options, ImportMesh* mesh, std::string* error)
{
    if (!readable(path)) {
        *error = path + ": expected a VTK collection (.pvd), found no readable file";
        return false;
    }
    CaptureWindow* window = capture();
    window->clear();
    auto parser = vtkSmartPointer<vtkXMLDataParser>::New();
    parser->SetFileName(path.c_str());
    vtkXMLDataElement* root = parser->Parse() ? parser->GetRootElement() : nullptr;
    if (!root || !window->first_error.empty()) {
        *error = path + ": expected a VTK collection (.pvd), found XML that VTK's parser refuses" +
                 (window->first_error.empty() ? std::string() : ": " + window->first_error);
        return false;
    }
    vtkXMLDataElement* collection = root->FindNestedElementWithName("Collection");
    const char* type = root->GetAttribute("type");
    if (!collection || !type || std::strcmp(type, "Collection") != 0) {
        *error = path + ": expected a VTKFile of type Collection holding a Collection element, found " +
                 (type ? std::string("type ") + type : std::string("no type"));
        return false;
    }
    // The steps: data sets of one timestep (several parts) form one step.
    struct Entry {
        std::string file;
        double time = 0;
        bool has_time = false;
        bool part = false;  // has a part attribute
    };
    std::vector<std::vector<Entry>> steps;
    for (int k = 0; k < collection->GetNumberOfNestedElements(); ++k) {
        vtkXMLDataElement* e = collection->GetNestedElement(k);
        if (std::strcmp(e->GetName(), "DataSet") != 0) continue;
        Entry entry;
        const char* file = e->GetAttribute("file");
        if (!file || !*file) {
            *error = path + ": expected a file attribute in DataSet " + std::to_string(k + 1) + ", found none";
            return false;
        }
        entry.file = file[0] == '/' ? std::string(file) : folder_of(path) + file;
        double t = 0;
        entry.has_time = e->GetScalarAttribute("timestep", t) != 0;
        entry.time = t;
        entry.part = e->GetAttribute("part") != nullptr;
        // The parts of a step share its timestep (parts of a collection without times: one step).
        const Entry* last = steps.empty() ? nullptr : &steps.back().front();
        if (last && entry.has_time == last->has_time && (entry.has_time ? last->time == t : entry.part && last->part))
            steps.back().push_back(entry);
        else
            steps.push_back({entry});
    }
    if (steps.empty()) {
        *error = path + ": expected DataSet elements in the Collection, found none";
        return false;
    }
    const int series = static_cast<int>(steps.size());
    if (options.step > series) {
        *error = path + ": expected a step from 1 to " + std::to_string(series) + " (--step), found --step " +
                 std::to_string(options.step);
        return false;
    }
    mesh->source = path;
    mesh->format = "VTK collection";
    mesh->series_steps = series;
    GridRead read;
    bool first = true;
    std::size_t most_parts = 1;  // DataSets of the step with the most
    const int only = options.all_steps ? 0 : (options.step > 0 ? options.step : series);
    for (int s = 1; s <= series; ++s) {
        if (only != 0 && s != only) continue;
        const std::vector<Entry>& parts = steps[static_cast<std::size_t>(s - 1)];
        ImportStep step;
        step.number = s;
        step.time = parts.front().time;
        step.has_time = parts.front().has_time;
        // Each part a .vtu or a .pvtu of pieces; several parts are merged as pieces are.
        std::vector<vtkSmartPointer<vtkUnstructuredGrid>> grids;
        bool pieces = parts.size() > 1;
        std::size_t repeated = 0;
        for (const Entry& e : parts) {
            std::string head(4096, '\0');
            std::ifstream in(e.file, std::ios::binary);
            if (!in) {
                *error = path + ": the DataSet of step " + std::to_string(s) + " names " + e.file +
                         ", expected a readable file, found none";
                return false;
            }
            in.read(head.data(), static_cast<std::streamsize>(head.size()));
            head.resize(static_cast<std::size_t>(in.gcount()));
            vtkSmartPointer<vtkUnstructuredGrid> grid;
            std::size_t repeated_here = 0;
            if (looks_like_pvtu(head)) {
                grid = read_pieces(e.file, &repeated_here, error);
                pieces = true;
            } else if (looks_like_vtu(head)) {
                grid = run_reader<vtkXMLUnstructuredGridReader>(e.file, "a VTK XML unstructured grid", error);
            } else {
                *error = e.file + ": expected a VTK XML unstructured grid (.vtu or .pvtu), as " + file_name(path) +
                         " says, found " + (head.empty() ? "an empty file" : "another kind of file");
                return false;
            }
            if (!grid) return false;
            grids.push_back(grid);
            repeated += repeated_here;
        }
        const std::string where = parts.size() > 1 ? path : parts.front().file;
        vtkSmartPointer<vtkUnstructuredGrid> grid =
            append_grids(grids, where, "parts of step " + std::to_string(s), error);
        if (!grid || !take_grid(grid, where, pieces, first, mesh, &step, &read, error)) return false;
        read.repeated = repeated;
        // The collection's timestep is the step's time, whatever the data set says.
        step.time = parts.front().time;
        step.has_time = parts.front().has_time;
        most_parts = std::max(most_parts, parts.size());
        first = false;
        mesh->steps.push_back(std::move(step));
    }
    if (most_parts > 1)
        mesh->notes.push_back("parts of a timestep merged as pieces: up to " + std::to_string(most_parts) +
                              " DataSets a step");
    add_notes(read, mesh);
    mesh->notes.push_back("series of " + std::to_string(series) + (series == 1 ? " step" : " steps") + " (" +
                          file_name(path) + "), " +
                          (most_parts > 1 ? "the DataSets of each timestep a step" : "each DataSet a step with its timestep"));
    return true;
}
