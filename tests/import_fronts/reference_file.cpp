/*
 * Reads a whitespace-separated text of points, cells, steps, arrays and notes into a Reference and
 * compares an ImportMesh with it. read_reference takes the sections in one fixed order, with
 * expect_word checking each section's keyword and returning its count. expect_matches compares the
 * points first, because the cells' node numbers refer to them, then pairs cells by their set of
 * nodes and uses that pairing to compare cell arrays. Fatal checks guard the indexing that follows
 * them, while the others let the comparison go on. expect_midsides_in_the_middle needs the mesh
 * alone.
 */
#include "tests/import_fronts/reference_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

namespace {

// A name's index is cast to CellKind, so the order here has to be that of the enumerators.
const char* const kind_names[] = {"triangle3", "triangle6", "quad4", "quad8", "quad9", "line", "vertex", "solid"};

CellKind kind_named(const std::string& name) {
    // The 8 is the length of kind_names and has to grow with it.
    for (int k = 0; k < 8; ++k)
        if (name == kind_names[k]) return static_cast<CellKind>(k);
    ADD_FAILURE() << "reference: unknown cell kind " << name;
    return CellKind::solid;
}

// A wrong keyword is a non-fatal failure and the count is still returned. If nothing can be read
// the count is 0, so the caller's loop is skipped.
std::size_t expect_word(std::istream& in, const char* word) {
    std::string got;
    std::size_t count = 0;
    in >> got >> count;
    EXPECT_EQ(got, word) << "reference out of step";
    return count;
}

std::vector<std::int64_t> sorted_nodes(std::vector<std::int64_t> nodes) {
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

// Zero tolerance demands equality. Otherwise the tolerance is relative for wanted values above 1
// in size and absolute below: with 1e-6, a wanted 200 allows 2e-4 and a wanted 0.01 allows 1e-6.
bool values_agree(double got, double want, double tolerance) {
    if (tolerance == 0) return got == want;
    return std::fabs(got - want) <= tolerance * std::max(1.0, std::fabs(want));
}

}  // namespace

Reference read_reference(const std::string& path) {
    std::ifstream in(path);
    Reference r;
    EXPECT_TRUE(in.good()) << "cannot open " << path;
    if (!in) return r;
    r.points.resize(3 * expect_word(in, "points"));
    for (double& v : r.points) in >> v;
    r.cells.resize(expect_word(in, "cells"));
    for (ReferenceCell& cell : r.cells) {
        std::string kind;
        std::size_t n = 0;
        in >> kind >> n;
        cell.kind = kind_named(kind);
        cell.nodes.resize(n);
        for (std::int64_t& node : cell.nodes) in >> node;
    }
    r.steps.resize(expect_word(in, "steps"));
    for (ReferenceStep& step : r.steps) {
        std::string word;
        int has_time = 0;
        in >> word >> step.time >> has_time;
        step.has_time = has_time != 0;
        step.arrays.resize(expect_word(in, "arrays"));
        for (ReferenceArray& array : step.arrays) {
            std::string location;
            std::size_t tuples = 0;
            in >> word >> array.name >> location >> array.components >> array.tolerance >> tuples;
            array.location = location == "cells" ? DataLocation::cells : DataLocation::points;
            array.values.resize(tuples * array.components);
            for (double& v : array.values) in >> v;
        }
    }
    r.notes.resize(expect_word(in, "notes"));
    std::string end_of_line;
    // Extraction with >> stops before the newline behind the notes count. Unless it is consumed
    // here, the first note would read as empty and the last would be lost.
    std::getline(in, end_of_line);
    for (std::string& note : r.notes) std::getline(in, note);
    // A failed read leaves the stream failed, so this one check covers the extractions above.
    // Reaching the end of the file within the last note does not count as a failure.
    EXPECT_FALSE(in.fail()) << path << " did not read whole";
    return r;
}

void expect_matches(const ImportMesh& mesh, const Reference& reference) {
    ASSERT_EQ(mesh.points.size(), reference.points.size()) << "points";
    for (std::size_t i = 0; i < mesh.points.size(); ++i)
        ASSERT_EQ(mesh.points[i], reference.points[i]) << "coordinate " << i % 3 << " of point " << i / 3;

    // The mesh's cells by their set of nodes: (block, cell), and the place of the cell among all.
    std::map<std::vector<std::int64_t>, std::pair<const CellBlock*, std::size_t>> cells;
    // Entry i is the position, counted through all mesh blocks, of the cell that matches reference
    // cell i; cell arrays are compared through it.
    std::vector<std::size_t> place_of_reference_cell;
    std::size_t place = 0;
    for (const CellBlock& block : mesh.blocks) {
        const std::size_t n = static_cast<std::size_t>(block.nodes_per_cell);
        for (std::size_t c = 0; c < block.connectivity.size() / n; ++c, ++place) {
            std::vector<std::int64_t> nodes(block.connectivity.begin() + c * n, block.connectivity.begin() + (c + 1) * n);
            cells[sorted_nodes(nodes)] = {&block, place};
        }
    }
    ASSERT_EQ(place, reference.cells.size()) << "cells";
    for (const ReferenceCell& cell : reference.cells) {
        auto found = cells.find(sorted_nodes(cell.nodes));
        ASSERT_NE(found, cells.end()) << "no cell on the nodes of a reference cell starting at " << cell.nodes[0];
        const CellBlock& block = *found->second.first;
        EXPECT_EQ(block.kind, cell.kind) << block.source_type;
        const std::size_t n = cell.nodes.size();
        const std::size_t first = found->second.second;
        // Turns the overall position into one within the block: with blocks of 10 and 4 cells,
        // position 12 is cell 2 of the second, counted from 0.
        std::size_t before = 0;
        for (const CellBlock& b : mesh.blocks) {
            if (&b == &block) break;
            before += b.connectivity.size() / b.nodes_per_cell;
        }
        const std::vector<std::int64_t> nodes(block.connectivity.begin() + (first - before) * n,
                                              block.connectivity.begin() + (first - before + 1) * n);
        // The map lookup ignored the order of the nodes; here a rotated or reversed cell fails.
        EXPECT_EQ(nodes, cell.nodes) << "node order of a " << block.source_type << " cell";
        place_of_reference_cell.push_back(first);
    }

    ASSERT_EQ(mesh.steps.size(), reference.steps.size()) << "steps";
    for (std::size_t s = 0; s < mesh.steps.size(); ++s) {
        const ImportStep& step = mesh.steps[s];
        const ReferenceStep& want = reference.steps[s];
        EXPECT_EQ(step.has_time, want.has_time) << "step " << s + 1;
        EXPECT_EQ(step.time, want.time) << "time of step " << s + 1;
        ASSERT_EQ(step.arrays.size(), want.arrays.size()) << "arrays of step " << s + 1;
        for (const ReferenceArray& array : want.arrays) {
            auto found = std::find_if(step.arrays.begin(), step.arrays.end(),
                                      [&](const DataArray& a) { return a.name == array.name; });
            ASSERT_NE(found, step.arrays.end()) << "no array " << array.name << " in step " << s + 1;
            EXPECT_EQ(found->location, array.location) << array.name;
            ASSERT_EQ(found->components, array.components) << array.name;
            ASSERT_EQ(found->values.size(), array.values.size()) << array.name;
            const std::size_t w = static_cast<std::size_t>(array.components);
            for (std::size_t t = 0; t < array.values.size() / w; ++t) {
                // Values follow the reference's cell order, whereas the mesh groups its cells by
                // block. Points were checked to be in the same order, so their index serves
                // directly.
                const std::size_t at = array.location == DataLocation::cells ? place_of_reference_cell[t] : t;
                for (std::size_t c = 0; c < w; ++c)
                    ASSERT_PRED3(values_agree, found->values[at * w + c], array.values[t * w + c], array.tolerance)
                        << array.name << " step " << s + 1 << " tuple " << t << " component " << c;
            }
        }
    }
    // Collected for the failure text; mesh notes beyond the reference's are accepted.
    std::string notes;
    for (const std::string& note : mesh.notes) notes += "\n  " + note;
    for (const std::string& note : reference.notes)
        EXPECT_TRUE(std::find(mesh.notes.begin(), mesh.notes.end(), note) != mesh.notes.end())
            << "expected the note: " << note << "\nfound the notes:" << notes;
}

void expect_midsides_in_the_middle(const ImportMesh& mesh) {
    for (const CellBlock& block : mesh.blocks) {
        const int corners = block.kind == CellKind::triangle6 ? 3 : 4;
        if (block.kind != CellKind::triangle6 && block.kind != CellKind::quad8 && block.kind != CellKind::quad9)
            continue;
        const std::size_t n = static_cast<std::size_t>(block.nodes_per_cell);
        for (std::size_t c = 0; c < block.connectivity.size() / n; ++c) {
            const std::int64_t* cell = &block.connectivity[c * n];
            for (int axis = 0; axis < 3; ++axis) {
                auto x = [&](int k) { return mesh.points[3 * cell[k] + axis]; };
                double centre = 0;
                for (int k = 0; k < corners; ++k) {
                    centre += x(k) / corners;
                    // Node corners + k lies between corners k and k + 1, the last one wrapping
                    // round: in a triangle6, node 5 lies between corners 2 and 0.
                    ASSERT_NEAR(x(corners + k), (x(k) + x((k + 1) % corners)) / 2, 1e-12)
                        << block.source_type << " cell " << c << " midside " << k;
                }
                if (block.kind == CellKind::quad9) {
                    ASSERT_NEAR(x(8), centre, 1e-12) << "centre of cell " << c;
                }
            }
        }
    }
}
