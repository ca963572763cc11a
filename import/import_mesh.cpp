/*
 * Keeps what the importer needs to know about a cell kind in one table: its node count, its
 * printed name and the order that lists the cell the other way round.
 */
#include "import/import_mesh.h"

namespace {

struct KindRow {
    CellKind kind;
    int nodes;
    const char* name;
    int mirror[9];  // corners in reverse from the first, then the midsides of the reversed edges, the centre
};

// Rows stand in the order of CellKind's enumerators, since row() indexes by the enumerator's
// value; a kind added to one needs the same place in the other.
const KindRow kinds[] = {
    {CellKind::triangle3, 3, "triangle", {0, 2, 1}},
    {CellKind::triangle6, 6, "6-node triangle", {0, 2, 1, 5, 4, 3}},
    {CellKind::quad4, 4, "quad", {0, 3, 2, 1}},
    {CellKind::quad8, 8, "8-node quad", {0, 3, 2, 1, 7, 6, 5, 4}},
    {CellKind::quad9, 9, "9-node quad", {0, 3, 2, 1, 7, 6, 5, 4, 8}},
    {CellKind::line, 0, "line", {}},
    {CellKind::vertex, 0, "point", {}},
    {CellKind::solid, 0, "solid", {}},
};

const KindRow& row(CellKind kind) { return kinds[static_cast<int>(kind)]; }

}  // namespace

int cell_kind_nodes(CellKind kind) { return row(kind).nodes; }

const char* cell_kind_name(CellKind kind) { return row(kind).name; }

const int* cell_kind_mirror(CellKind kind) { return row(kind).mirror; }

bool is_surface_kind(CellKind kind) { return static_cast<int>(kind) <= static_cast<int>(CellKind::quad9); }
