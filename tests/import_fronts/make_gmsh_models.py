"""Writes the Gmsh models of the front-end tests with Gmsh's own Python API,
each NAME.msh with NAME.ref, its reference (msh_reference.py).

Usage: make_gmsh_models.py OUTDIR

A strip of triangles beside a strip of quads, with boundary lines and a point
cell, renumbered to sparse node and element tags; views of a displacement
(NodeData, three time steps), a stress (ElementData, 3 x 3), a strain
(ElementNodeData, 3 x 3) and a temperature of one step."""

import math
import os
import sys

import gmsh

import msh_reference

TIMES = (0.25, 0.5, 1.0)


def node_tag(t):
    return 7 * t + 3


def element_tag(t):
    return 5 * t + 11


def build_mesh(order, incomplete, three_d=False):
    gmsh.model.add("geometry")
    if three_d:
        gmsh.model.occ.addBox(0, 0, 0, 1, 1, 1)
        gmsh.model.occ.synchronize()
        gmsh.option.setNumber("Mesh.MeshSizeMax", 0.6)
        gmsh.model.mesh.generate(3)
    else:
        left = gmsh.model.occ.addRectangle(0, 0, 0, 2, 1)
        right = gmsh.model.occ.addRectangle(2, 0, 0, 1.5, 1)
        gmsh.model.occ.fragment([(2, left)], [(2, right)])
        gmsh.model.occ.synchronize()
        gmsh.option.setNumber("Mesh.MeshSizeMax", 0.45)
        gmsh.model.mesh.setRecombine(2, right)
        gmsh.model.mesh.generate(2)
    gmsh.option.setNumber("Mesh.SecondOrderIncomplete", 1 if incomplete else 0)
    if order > 1:
        gmsh.model.mesh.setOrder(order)
    tags, coords, _ = gmsh.model.mesh.getNodes()
    by_dim = {}
    for dim in (3, 2, 1):
        types, etags, enodes = gmsh.model.mesh.getElements(dim)
        by_dim[dim] = list(zip(types, etags, enodes))
    gmsh.model.remove()

    # The same mesh on discrete entities, with sparse tags.
    gmsh.model.add("m")
    top = 3 if three_d else 2
    entity = gmsh.model.addDiscreteEntity(top)
    gmsh.model.mesh.addNodes(top, entity, [node_tag(t) for t in tags], coords)
    for dim in range(top, 0, -1):
        e = entity if dim == top else gmsh.model.addDiscreteEntity(dim)
        for etype, etags, enodes in by_dim[dim]:
            gmsh.model.mesh.addElementsByType(e, etype, [element_tag(t) for t in etags],
                                              [node_tag(n) for n in enodes])
    point = gmsh.model.addDiscreteEntity(0)
    gmsh.model.mesh.addElementsByType(point, 15, [element_tag(max(t for b in by_dim[top] for t in b[1]) + 1)],
                                      [node_tag(tags[0])])
    return top


def add_views(steps, boundary=False):
    """boundary: also a view on the boundary lines only (as a flux), which the front end leaves out."""
    tags, coords, _ = gmsh.model.mesh.getNodes()
    tags = [int(t) for t in tags]
    xy = {t: (coords[3 * i], coords[3 * i + 1]) for i, t in enumerate(tags)}
    surface = []
    for etype, etags, enodes in zip(*gmsh.model.mesh.getElements(2)):
        k = len(enodes) // len(etags)
        surface += [(int(t), [int(n) for n in enodes[i * k:(i + 1) * k]]) for i, t in enumerate(etags)]
    views = []
    u = gmsh.view.add("u")
    stress = gmsh.view.add("stress")
    strain = gmsh.view.add("strain")
    for s in range(steps):
        gmsh.view.addModelData(u, s, "m", "NodeData", list(tags),
                               [[math.sin(1.3 * x + s) * 0.01 + y / 7e3, math.cos(x * y) * 1e-3 + s / 3, 0.0]
                                for x, y in (xy[t] for t in tags)], time=TIMES[s], numComponents=3)
        gmsh.view.addModelData(stress, s, "m", "ElementData", [t for t, _ in surface],
                               [[a, b, 0, b, c, 0, 0, 0, a * 0.3] for a, b, c in
                                ((t * 0.137 + s * 1.1, t / 97.0, -t / 13.0 + s) for t, _ in surface)], time=TIMES[s],
                               numComponents=9)
        gmsh.view.addModelData(strain, s, "m", "ElementNodeData", [t for t, _ in surface],
                               [[v for n in nodes for v in
                                 (xy[n][0] * 1e-3 + t * 1e-6, xy[n][1] / 3e3, 0, xy[n][1] / 3e3, -xy[n][0] / 1e3 + s,
                                  0, 0, 0, t / 1e7)] for t, nodes in surface], time=TIMES[s], numComponents=9)
    views = [u, stress, strain]
    temperature = gmsh.view.add("temperature")
    gmsh.view.addModelData(temperature, 0, "m", "NodeData", list(tags),
                           [[20 + x * 3.3 + y / 9] for x, y in (xy[t] for t in tags)], numComponents=1)
    views.append(temperature)
    if boundary:
        types, etags, _ = gmsh.model.mesh.getElements(1)
        lines = [int(t) for block in etags for t in block]
        flux = gmsh.view.add("edge_flux")
        gmsh.view.addModelData(flux, 0, "m", "ElementData", lines, [[t * 0.5] for t in lines], numComponents=1)
        views.append(flux)
    return views


def write(path, version, binary, views, mesh_again=False):
    """mesh_again: each view written with its mesh, as gmsh.view.write does by default."""
    gmsh.option.setNumber("Mesh.MshFileVersion", version)
    gmsh.option.setNumber("Mesh.Binary", 1 if binary else 0)
    gmsh.option.setNumber("PostProcessing.SaveMesh", 1 if mesh_again else 0)
    gmsh.write(path)
    for v in views:
        gmsh.view.write(v, path, append=True)


# name: (version, binary, order, incomplete second order, time steps, mesh written again with the views)
MODELS = {
    "msh41_ascii_p1": (4.1, False, 1, False, 3, False),
    "msh41_binary_p2": (4.1, True, 2, False, 3, False),
    "msh22_ascii_p2_serendipity": (2.2, False, 2, True, 1, False),
    "msh22_binary_p1": (2.2, True, 1, False, 3, False),
    "msh41_binary_mesh_again": (4.1, True, 1, False, 1, True),
}


def main(out):
    os.makedirs(out, exist_ok=True)
    gmsh.initialize()
    gmsh.option.setNumber("General.Terminal", 0)
    for name, (version, binary, order, incomplete, steps, mesh_again) in MODELS.items():
        build_mesh(order, incomplete)
        path = os.path.join(out, name + ".msh")
        write(path, version, binary, add_views(steps, boundary=name == "msh22_ascii_p2_serendipity"), mesh_again)
        msh_reference.build(path, os.path.join(out, name + ".ref"))
        gmsh.clear()
    # Refused: a solid, and triangles of order 3.
    build_mesh(1, False, three_d=True)
    write(os.path.join(out, "solid.msh"), 4.1, False, [])
    gmsh.clear()
    build_mesh(3, False)
    write(os.path.join(out, "cubic.msh"), 4.1, False, [])
    gmsh.finalize()


if __name__ == "__main__":
    main(sys.argv[1])
