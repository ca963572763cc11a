// The reference of a solver's file, as reference.py writes it (read back by
// the scripts without the front end's library), and the comparison of a
// front end's ImportMesh with it.
#pragma once

#include <string>
#include <vector>

#include "import/import_mesh.h"

struct ReferenceArray {
    std::string name;
    DataLocation location = DataLocation::points;
    int components = 1;
    double tolerance = 0;        // relative; 0: every digit
    std::vector<double> values;  // tuples in the order of the reference's points or cells
};

struct ReferenceCell {
    CellKind kind = CellKind::quad4;
    std::vector<std::int64_t> nodes;
};

struct ReferenceStep {
    double time = 0;
    bool has_time = false;
    std::vector<ReferenceArray> arrays;
};

struct Reference {
    std::vector<double> points;  // x, y, z
    std::vector<ReferenceCell> cells;
    std::vector<ReferenceStep> steps;
    std::vector<std::string> notes;
};

// Reads `path`; a GoogleTest failure names what did not read.
Reference read_reference(const std::string& path);

// Adds a GoogleTest failure for each difference: points (same order), cells
// (matched by their nodes, node order exact), each step's time and arrays
// (by name, every value), notes (each reference note among the mesh's).
void expect_matches(const ImportMesh& mesh, const Reference& reference);

// Each midside node of a quadratic cell at the middle of its edge, each
// centre node at the middle of the corners (meshes of straight edges).
void expect_midsides_in_the_middle(const ImportMesh& mesh);
