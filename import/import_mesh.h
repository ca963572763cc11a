// A mesh as a solver's file holds it, before it becomes the viewer's model:
// points, blocks of cells of one kind, and named arrays on the points or on
// the cells, for each step of a series. Every front end (VTK, XDMF, Gmsh,
// CalculiX) fills one of these; the import layer checks it, cuts its cells
// into four-node quads and maps its arrays to the viewer's results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class OutputSet;

// The kinds of cell the viewer takes, and the rest, which it counts and
// leaves out (lines, points) or refuses (solids).
enum class CellKind : unsigned char {
    triangle3,  // corners counter-clockwise
    triangle6,  // corners, then midsides n1-n2, n2-n3, n3-n1
    quad4,      // corners counter-clockwise
    quad8,      // corners, then midsides n1-n2, n2-n3, n3-n4, n4-n1
    quad9,      // as quad8, then the centre node
    line,       // any line cell (boundary facets): left out, counted
    vertex,     // point cells: left out, counted
    solid,      // any cell of a three-dimensional kind: refused
};

// Nodes of one cell of a kind (0 for line, vertex and solid: their blocks
// keep their own count in CellBlock::nodes_per_cell).
int cell_kind_nodes(CellKind kind);
const char* cell_kind_name(CellKind kind);  // "triangle", "6-node triangle", "quad", "8-node quad", "9-node quad", ...
// For a surface kind: the local node order of the same cell listed the other
// way round (a clockwise cell becomes counter-clockwise through it).
const int* cell_kind_mirror(CellKind kind);
bool is_surface_kind(CellKind kind);  // triangle3 to quad9

// Cells of one kind. Connectivity is in the node order above (CalculiX's
// order), whatever order the file used: the front end reorders.
struct CellBlock {
    CellKind kind = CellKind::quad4;
    int nodes_per_cell = 4;                   // entries of one cell in `connectivity`
    std::vector<std::int64_t> connectivity;   // point indices from 0, nodes_per_cell per cell
    std::string source_type;                  // the file's name of the type, for messages ("VTK_QUADRATIC_TRIANGLE", "Gmsh type 9")
};

enum class DataLocation : unsigned char { points, cells };

// One named array. On points: points × components values; on cells: one
// tuple per cell of every block, blocks in their order (lines and vertices
// included), so that a cell's values are found by its place in that order.
struct DataArray {
    std::string name;
    DataLocation location = DataLocation::points;
    int components = 1;
    std::vector<double> values;
};

// One step of a series: its time (or frequency, or load factor) and arrays.
struct ImportStep {
    double time = 0;     // the file's time value; 0 where it has none
    bool has_time = false;
    std::string label;   // what the file calls the step, where it says ("mode 2", "increment 6"); may be empty
    int number = 0;      // its place in the file's series, from 1; 0: its place in ImportMesh::steps
    std::vector<DataArray> arrays;
};

// A whole file, read. All steps share the points and cells (a series whose
// mesh changes from step to step is refused by the front end).
struct ImportMesh {
    std::string source;              // the path as the user gave it, for messages and the summary
    std::string format;              // "VTK XML unstructured grid", "Gmsh 4.1 binary", ...
    std::vector<double> points;      // x, y, z of each point
    std::vector<CellBlock> blocks;
    std::vector<ImportStep> steps;   // at least one (with no arrays when the file has none)
    int series_steps = 0;            // steps in the file's series, when a front end read only the one asked; 0: steps.size()
    std::vector<std::string> notes;  // lines for the summary from the front end ("pieces merged: 2, 14 duplicated points kept once")
};

// What the user asked of a conversion. A front end may read only the step
// asked (`step`, unless `all_steps`) where reading every step would cost
// much; it then numbers that step and sets series_steps.
struct ImportOptions {
    std::string displacement;  // field names chosen on the command line; empty: found by the usual names
    std::string stress;
    std::string strain;
    int step = 0;              // from 1; 0: the last
    bool all_steps = false;
    int increment = 0;         // CalculiX: the increment of a static step, from 1; 0: the last
};

// A front end: reads `path` into *mesh, or gives one message in *error
// ("FILE: expected ..., found ..." or "FILE:ARRAY: ...") and returns false.
using ImportReader = bool (*)(const std::string& path, const ImportOptions& options, ImportMesh* mesh,
                              std::string* error);

// Recognises a format from the first bytes of a file (at most 4096 of them;
// fewer when the file is shorter).
using ImportProbe = bool (*)(std::string_view head);

// A whole conversion, for a front end that writes the viewer's files itself
// (CalculiX jobs, through ccx2qd's conversion).
struct ImportJob {
    std::string path;     // the file given
    std::string output;   // the viewer's input file to write; its post files are named after it
    ImportOptions options;
    std::string program;  // for the summary's lines: "PROGRAM: ..."
    std::function<void(const std::string&)> progress;  // told what the run starts to do next, when set
    OutputSet* files = nullptr;  // where the files go, not committed (a set kept in memory); null: written to disk
};
using ImportConverter = bool (*)(const ImportJob& job, std::string* summary, std::string* error);
