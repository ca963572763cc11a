"""Reference of an XDMF file as DOLFINx writes it, for the front-end tests:
the XML read by Python's ElementTree, the heavy data by h5py (every double
as stored). The mesh is the first Uniform grid; each grid of a temporal
collection gives its Attributes at its Time; steps in ascending time."""

import os
import sys
import xml.etree.ElementTree as ET

import h5py
import numpy as np

import reference

KIND = {"Triangle": "triangle3", "Triangle_6": "triangle6", "Quadrilateral": "quad4",
        "Quadrilateral_8": "quad8", "Quadrilateral_9": "quad9"}


def values(item, folder):
    assert item.get("Format") == "HDF", item.attrib
    name, dataset = item.text.strip().split(":", 1)
    with h5py.File(os.path.join(folder, name), "r") as f:
        data = np.array(f[dataset])
    dims = [int(d) for d in item.get("Dimensions").split()]
    assert list(data.shape) == dims, (data.shape, dims)
    return data.reshape(dims[0], -1)


def build(path, out):
    folder = os.path.dirname(path)
    domain = ET.parse(path).getroot().find("Domain")
    grids = domain.findall("Grid")
    mesh_grid = next(g for g in grids if g.get("GridType") == "Uniform" and g.find("Topology") is not None)
    topology, geometry = mesh_grid.find("Topology"), mesh_grid.find("Geometry")
    xyz = values(geometry.find("DataItem"), folder)
    points = [tuple(list(p) + [0.0] * (3 - len(p))) for p in xyz]
    kind = KIND[topology.get("TopologyType")]
    cells = [(kind, list(c)) for c in values(topology.find("DataItem"), folder)]
    timed = {}
    for collection in grids:
        if collection.get("CollectionType") != "Temporal":
            continue
        for grid in collection.findall("Grid"):
            t = float(grid.find("Time").get("Value"))
            for a in grid.findall("Attribute"):
                data = values(a.find("DataItem"), folder)
                location = "points" if a.get("Center") == "Node" else "cells"
                timed.setdefault(t, []).append((a.get("Name"), location, data.shape[1], 0, [tuple(r) for r in data]))
    steps = [(t, timed[t]) for t in sorted(timed)]
    reference.write(out, points, cells, steps)


if __name__ == "__main__":
    build(sys.argv[1], sys.argv[2])
