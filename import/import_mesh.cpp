#include "import/import_mesh.h"

namespace {

struct KindRow {
    CellKind kind;
    int nodes;
    const char* name;
};

const KindRow kinds[] = {
    {CellKind::triangle3, 3, "triangle"}, {CellKind::triangle6, 6, "6-node triangle"},
    {CellKind::quad4, 4, "quad"},         {CellKind::quad8, 8, "8-node quad"},
    {CellKind::quad9, 9, "9-node quad"},  {CellKind::line, 0, "line"},
    {CellKind::vertex, 0, "point"},       {CellKind::solid, 0, "solid"},
};

const KindRow& row(CellKind kind) { return kinds[static_cast<int>(kind)]; }

}  // namespace

int cell_kind_nodes(CellKind kind) { return row(kind).nodes; }

const char* cell_kind_name(CellKind kind) { return row(kind).name; }
