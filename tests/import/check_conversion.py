# Compares what qdconvert wrote with what the solver wrote, read back
# independently: a .pvd, .pvtu or .vtu under ParaView's Python (each .vtu
# piece with VTK's reader; the collection and piece lists with Python's XML
# parser; ghosts and piece borders sorted out here; meshio 7 refuses the VTU
# version 2.2 that DOLFINx writes), or the .ref reference that
# tests/import_fronts writes beside each Gmsh, GetDP or XDMF file (read by
# msh_read.py or h5py, no VTK needed).
#
# usage: pvpython check_conversion.py SOURCE NAME POST [STEP]
#        python3 check_conversion.py REFERENCE.ref NAME POST [STEP]
#   SOURCE: the .pvd, .pvtu or .vtu given to qdconvert; REFERENCE: the
#   reference of the file given to qdconvert; NAME: the input file it wrote;
#   POST: the post file to check; STEP: the series' step it holds (default:
#   the last).
# Prints "checked: ..." and exits 0, or prints the first differences and exits 1.
import math
import os
import sys
import xml.etree.ElementTree as ET

import numpy as np

source, name, post = sys.argv[1], sys.argv[2], sys.argv[3]
step = int(sys.argv[4]) if len(sys.argv) > 4 else 0
problems = []

# The names a solver gives its fields, as qdconvert looks for them.
FIELDS = {"u": ("u", "U", "displacement", "Displacement"), "stress": ("stress", "sigma", "S"),
          "strain": ("strain", "epsilon", "E")}


def pieces_of(path):
    base = os.path.dirname(path)
    if path.endswith(".pvd"):
        steps = []  # the DataSets of each timestep (its parts)
        for d in ET.parse(path).getroot().find("Collection").findall("DataSet"):
            if steps and d.get("timestep") == steps[-1][0].get("timestep") and (d.get("timestep") or d.get("part")):
                steps[-1].append(d)
            else:
                steps.append([d])
        return [f for d in steps[step - 1 if step else -1] for f in pieces_of(os.path.join(base, d.get("file")))]
    if path.endswith(".pvtu"):
        files = []
        for p in ET.parse(path).getroot().find("PUnstructuredGrid").findall("Piece"):
            f = os.path.join(base, p.get("Source"))
            if f not in files:
                files.append(f)
        return files
    return [path]


def read_vtk(path):
    """The solver's points (owners' values first) and its cells without ghosts."""
    from vtkmodules.util.numpy_support import vtk_to_numpy
    from vtkmodules.vtkIOXML import vtkXMLUnstructuredGridReader
    points = {}    # (x, y) -> dict of arrays at that point
    owned = {}     # (x, y) -> whether a piece owning the point gave its values
    cells = []     # (meshio type, [(x, y) of its nodes])
    kinds = {5: "triangle", 9: "quad", 22: "triangle6", 23: "quad8", 28: "quad9",
             (69, 3): "triangle", (69, 6): "triangle6", (70, 4): "quad", (70, 9): "quad9"}
    for piece in pieces_of(path):
        reader = vtkXMLUnstructuredGridReader()
        reader.SetFileName(piece)
        reader.Update()
        grid = reader.GetOutput()
        xyz = vtk_to_numpy(grid.GetPoints().GetData())
        pd, cd = grid.GetPointData(), grid.GetCellData()
        data = {pd.GetArrayName(k): vtk_to_numpy(pd.GetArray(k)) for k in range(pd.GetNumberOfArrays())}
        ghost_point = data.get("vtkGhostType", np.zeros(len(xyz)))
        for k in range(len(xyz)):
            key = (float(xyz[k][0]), float(xyz[k][1]))
            owner = not ghost_point[k]
            if key not in points or (owner and not owned[key]):  # the owning piece's values, else the first
                points[key] = {n: np.asarray(v[k], dtype=float).ravel() for n, v in data.items()}
                owned[key] = owner
        ghost_cell = cd.GetArray("vtkGhostType")
        for c in range(grid.GetNumberOfCells()):
            if ghost_cell is not None and ghost_cell.GetValue(c):
                continue
            ids = grid.GetCell(c).GetPointIds()
            conn = [ids.GetId(i) for i in range(ids.GetNumberOfIds())]
            t = grid.GetCellType(c)
            kind = kinds.get(t, kinds.get((t, len(conn))))
            cells.append((kind, [(float(xyz[i][0]), float(xyz[i][1])) for i in conn]))
    return points, cells, set()


def read_reference(path):
    """The same from a .ref: point arrays as they are, cell arrays averaged
    at each node over the surface cells holding it (as qdconvert makes them
    nodal). Also the names of the fields whose values are averages."""
    lines = iter(open(path).read().split("\n"))

    def head(word):  # the count of a section headed by `word`
        words = next(lines).split()
        assert words[0] == word, (word, words)
        return int(words[-1])

    xyz = [tuple(float(v) for v in next(lines).split()) for _ in range(head("points"))]
    kinds = {"triangle3": "triangle", "triangle6": "triangle6", "quad4": "quad", "quad8": "quad8", "quad9": "quad9"}
    cells = []
    for _ in range(head("cells")):
        words = next(lines).split()
        cells.append((kinds.get(words[0]), [int(n) for n in words[2:]]))
    steps = []
    for _ in range(head("steps")):
        next(lines)
        arrays = {}
        for _ in range(head("arrays")):
            _, array, location, components, tolerance, count = next(lines).split()
            values = [[float(v) for v in next(lines).split()] for _ in range(int(count))]
            arrays[array] = (location, float(tolerance), values)
        steps.append(arrays)
    arrays = steps[step - 1 if step else -1]
    points = {(p[0], p[1]): {} for p in xyz}
    averaged = set()
    for field, names in FIELDS.items():
        array = next((n for n in names if n in arrays), None)
        if array is None:
            continue
        location, tolerance, values = arrays[array]
        if location == "cells":
            sums = [np.zeros(len(values[0])) for _ in xyz]
            counts = [0] * len(xyz)
            for (kind, nodes), v in zip(cells, values):
                for n in set(nodes) if kind else ():
                    sums[n] += v
                    counts[n] += 1
            values = [s / max(c, 1) for s, c in zip(sums, counts)]
        if location == "cells" or tolerance:
            averaged.add(field)
        for p, v in zip(xyz, values):
            points[(p[0], p[1])][field] = np.asarray(v, dtype=float)
    surface = [(kind, [(xyz[n][0], xyz[n][1]) for n in nodes]) for kind, nodes in cells if kind]
    return points, surface, averaged


if source.endswith(".ref"):
    points, cells, averaged = read_reference(source)
    named = {field: field for field in FIELDS}
else:
    points, cells, averaged = read_vtk(source)
    named = {"u": "u", "stress": "stress", "strain": "strain"}


def sections(path):
    """The viewer's file as a title, counts and lists of rows of numbers per section."""
    lines = open(path).read().split("\n")
    counts = [int(t) for t in lines[1].split()]
    out, current = [], None
    for line in lines[2:]:
        words = line.split()
        if not words:
            continue
        try:
            row = [float(w) for w in words]
        except ValueError:
            current = []
            out.append((line, current))
            continue
        if row == [-1.0]:
            continue
        current.append(row)
    return lines[0], counts, out


_, counts, inp = sections(name)
_, post_counts, res = sections(post)
elements, nodes = counts[0], counts[1]
coords = np.array([r[1:3] for r in inp[2][1]])
connectivity = [[int(v) for v in r[1:5]] for r in inp[1][1]]
deformed = np.array([r[1:3] for r in res[2][1]])
ux = {int(r[0]): r[1] for r in res[3][1]}
uy = {int(r[0]): r[1] for r in res[4][1]}
stress = {int(r[0]): r[1:4] for r in res[6][1]}
pstress = {int(r[0]): r[1:3] for r in res[7][1]}
strain = {int(r[0]): r[1:4] for r in res[8][1]}
pstrain = {int(r[0]): r[1:3] for r in res[9][1]}


def plane(t):
    """xx, yy, xy of a tensor as the solver wrote it (zero where it wrote none)."""
    if t is None:
        return 0.0, 0.0, 0.0
    if len(t) == 3:
        return t[0], t[1], t[2]
    if len(t) == 4:
        return t[0], t[3], t[1]   # 2 x 2 full, row by row
    if len(t) == 9 and not any(t[4:]) and not source.endswith(".ref"):
        return t[0], t[3], t[1]   # DOLFINx 0.5's VTKFile: the 2 x 2 tensor in the first four
    if len(t) == 9:
        return t[0], t[4], t[1]
    raise ValueError(f"tensor of {len(t)} components")


def principal(xx, yy, xy):
    c, r = 0.5 * (xx + yy), math.hypot(0.5 * (xx - yy), xy)
    return c + r, c - r


def close(a, b):
    return abs(a - b) <= 1e-12 * max(1.0, abs(a), abs(b))


def expect(what, got, want, exact=True):
    if (got != want) if exact else not close(got, want):
        problems.append(f"{what}: expected {want!r}, found {got!r}")


# Every solver point is one viewer node with exactly the solver's values.
if len(points) > nodes:
    problems.append(f"expected at least {len(points)} nodes, found {nodes}")
for n in range(min(len(points), nodes)):
    key = (coords[n][0], coords[n][1])
    if key not in points:
        problems.append(f"node {n} at {key}: expected a point of the solver's mesh there, found none")
        continue
    p = points[key]
    u = p.get(named["u"], (0.0, 0.0))
    expect(f"node {n} x displacement", ux[n], u[0])
    expect(f"node {n} y displacement", uy[n], u[1])
    expect(f"node {n} deformed x", deformed[n][0], coords[n][0] + u[0])
    expect(f"node {n} deformed y", deformed[n][1], coords[n][1] + u[1])
    sxx, syy, sxy = plane(p.get(named["stress"]))
    exx, eyy, exy = plane(p.get(named["strain"]))
    for what, got, want, field in [("stress xx", stress[n][0], sxx, "stress"), ("stress yy", stress[n][1], syy, "stress"),
                                   ("stress xy", stress[n][2], sxy, "stress"), ("strain xx", strain[n][0], exx, "strain"),
                                   ("strain yy", strain[n][1], eyy, "strain"),
                                   ("strain xy", strain[n][2], 2 * exy, "strain")]:
        expect(f"node {n} {what}", got, want, exact=field not in averaged)
    for what, got, want in [("principal stress", pstress[n], principal(sxx, syy, sxy)),
                            ("principal strain", pstrain[n], principal(exx, eyy, exy))]:
        expect(f"node {n} {what} I", got[0], want[0], exact=False)
        expect(f"node {n} {what} II", got[1], want[1], exact=False)

# Nodes added inside quadratic cells: the cell's shape functions at its middle.
weights = {"triangle6": [-1 / 9] * 3 + [4 / 9] * 3, "quad8": [-0.25] * 4 + [0.5] * 4}
middles = []
for kind, xy in cells:
    if kind in weights:
        w = weights[kind]
        node_values = [points[q] for q in xy]
        middle = (sum(w[i] * xy[i][0] for i in range(len(w))), sum(w[i] * xy[i][1] for i in range(len(w))))
        u = [sum(w[i] * node_values[i].get(named["u"], (0.0, 0.0))[j] for i in range(len(w))) for j in range(2)]
        middles.append((middle, u))
expect("nodes", nodes, len(points) + len(middles))
for n in range(len(points), nodes):
    (mx, my), u = min(middles, key=lambda m: math.hypot(m[0][0] - coords[n][0], m[0][1] - coords[n][1]))
    expect(f"added node {n} x", coords[n][0], mx, exact=False)
    expect(f"added node {n} y", coords[n][1], my, exact=False)
    expect(f"added node {n} x displacement", ux[n], u[0], exact=False)
    expect(f"added node {n} y displacement", uy[n], u[1], exact=False)

# The viewer's quads run counter-clockwise and cover exactly the solver's cells.
quads_of = {"triangle": 1, "quad": 1, "triangle6": 3, "quad8": 4, "quad9": 4}
expect("elements", elements, sum(quads_of[k] for k, _ in cells))


def area(xy):
    return 0.5 * sum(xy[k][0] * xy[(k + 1) % len(xy)][1] - xy[(k + 1) % len(xy)][0] * xy[k][1] for k in range(len(xy)))


viewer_area = 0.0
for e, q in enumerate(connectivity):
    a = area([coords[i] for i in q])
    if a <= 0:
        problems.append(f"element {e}: expected a counter-clockwise quad, found area {a}")
    viewer_area += a
corners = {"triangle": 3, "triangle6": 3}
cell_area = sum(abs(area(xy[:corners.get(k, 4)])) for k, xy in cells)
expect("area of the viewer's elements", viewer_area, cell_area, exact=False)

if problems:
    print("\n".join(problems[:20]))
    sys.exit(1)
print(f"checked: {nodes} nodes, {elements} elements, {len(cells)} cells of the solver")
