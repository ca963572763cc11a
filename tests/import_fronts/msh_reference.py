"""Reference of a .msh file for the front-end tests: read by msh_read.py,
its mesh checked against meshio's reading of the same bytes.

Points in ascending node tag order (the front end's order); ElementNodeData
averaged at each node over the surface cells."""

import os
import sys
import tempfile

import meshio

import msh_read
import reference

KIND = {2: "triangle3", 9: "triangle6", 3: "quad4", 16: "quad8", 10: "quad9", 15: "vertex"}
SURFACE = ("triangle3", "triangle6", "quad4", "quad8", "quad9")


def kind_of(etype):
    if etype in KIND:
        return KIND[etype]
    return "line" if msh_read.DIM_OF_TYPE.get(etype) == 1 else "solid"


def check_with_meshio(path, m):
    """meshio's points and cells (by coordinates) are those read here. Its
    data reader assumes dense tags, so it reads the mesh sections alone."""
    data = open(path, "rb").read()
    cut = min([data.find(s) for s in (b"$NodeData", b"$ElementData", b"$ElementNodeData") if data.find(s) >= 0] +
              [len(data)])
    with tempfile.NamedTemporaryFile(suffix=".msh") as f:
        f.write(data[:cut])
        f.flush()
        mm = meshio.read(f.name, file_format="gmsh")
    mine = sorted(m.nodes.values())
    theirs = sorted(tuple(float(v) for v in p) for p in mm.points)
    assert mine == theirs, "meshio reads other points"
    def by_coords(cells):
        return sorted(tuple(tuple(p) for p in c) for c in cells)
    for block in mm.cells:
        etype = {v: k for k, v in meshio.gmsh.common._gmsh_to_meshio_type.items()}[block.type]
        here = [[m.nodes[n] for n in nodes] for t, nodes in m.elements.values() if t == etype]
        there = [[tuple(float(v) for v in mm.points[i]) for i in c] for c in block.data]
        assert by_coords(here) == by_coords(there), "meshio reads other %s cells" % block.type


def build(path, out):
    m = msh_read.read(path)
    check_with_meshio(path, m)
    tags = sorted(m.nodes)
    index = {t: i for i, t in enumerate(tags)}
    points = [m.nodes[t] for t in tags]
    etags = sorted(m.elements)
    cell_index = {t: i for i, t in enumerate(etags)}
    cells = [(kind_of(m.elements[t][0]), [index[n] for n in m.elements[t][1]]) for t in etags]
    # Views with no value on a surface cell or its nodes (boundary values) are left out.
    surface_nodes = {n for kind, nodes in cells if kind in SURFACE for n in nodes}
    surface_cells = {t for t in etags if kind_of(m.elements[t][0]) in SURFACE}
    views, left_out = {}, []
    for section, name, step, time, components, values in m.data:
        on_surface = any(index[t] in surface_nodes for t in values) if section == "NodeData" else \
            any(t in surface_cells for t in values)
        if not on_surface:
            left_out.append(name)
            continue
        views.setdefault(name, []).append((step, section, time, components, values))
    count = max([len(v) for v in views.values()] + [1])
    steps = []
    for s in range(count):
        arrays, time = [], None
        for name, entries in views.items():
            entries.sort(key=lambda e: e[0])
            _, section, t, comps, values = entries[s if len(entries) > 1 else 0]
            if len(entries) == count and time is None:
                time = t
            zero = (0.0,) * comps
            if section == "NodeData":
                arrays.append((name, "points", comps, 0, [values.get(t, zero) for t in tags]))
            elif section == "ElementData":
                arrays.append((name, "cells", comps, 0, [values.get(t, zero) for t in etags]))
            else:
                sums = [[0.0] * comps for _ in points]
                counts = [0] * len(points)
                for et, v in values.items():
                    kind, nodes = cells[cell_index[et]]
                    if kind not in SURFACE:
                        continue
                    for k, n in enumerate(nodes):
                        for c in range(comps):
                            sums[n][c] += v[k * comps + c]
                        counts[n] += 1
                arrays.append((name, "points", comps, 1e-13,
                               [tuple(x / max(counts[p], 1) for x in sums[p]) for p in range(len(points))]))
        steps.append((time if time is not None else 0.0, arrays))
    notes = ["view %s: values per element node averaged at each node" % name
             for name, entries in views.items() if entries[0][1] == "ElementNodeData"]
    notes += ["view %s left out: its values are on lines or points only" % name for name in left_out]
    if any(m.repeated):
        notes.append("nodes and elements given more than once, the same each time, kept once")
    reference.write(out, points, cells, steps, notes)


if __name__ == "__main__":
    build(sys.argv[1], sys.argv[2])
