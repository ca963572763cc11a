"""Meshes a plate with Gmsh's Python API, solves its plane stress with GetDP
(plate.pro) and writes getdp_plate.msh with getdp_plate.ref, its reference
(msh_reference.py).

Usage: make_getdp_model.py OUTDIR"""

import os
import shutil
import subprocess
import sys

import gmsh

import msh_reference


def mesh(path):
    gmsh.initialize()
    gmsh.option.setNumber("General.Terminal", 0)
    gmsh.model.add("plate")
    left = gmsh.model.occ.addRectangle(0, 0, 0, 2, 1)
    right = gmsh.model.occ.addRectangle(2, 0, 0, 2, 1)
    gmsh.model.occ.fragment([(2, left)], [(2, right)])
    gmsh.model.occ.synchronize()
    edges = gmsh.model.getBoundary([(2, left), (2, right)], oriented=False)
    at = lambda x: [t for _, t in edges if abs(gmsh.model.occ.getCenterOfMass(1, t)[0] - x) < 1e-9]
    gmsh.model.addPhysicalGroup(2, [left, right], 1)
    gmsh.model.addPhysicalGroup(1, at(0), 2)
    gmsh.model.addPhysicalGroup(1, at(4), 3)
    gmsh.option.setNumber("Mesh.MeshSizeMax", 0.3)
    gmsh.model.mesh.setRecombine(2, right)
    gmsh.model.mesh.generate(2)
    gmsh.option.setNumber("Mesh.MshFileVersion", 2.2)
    gmsh.write(path)
    gmsh.finalize()


def main(out):
    os.makedirs(out, exist_ok=True)
    here = os.path.dirname(os.path.abspath(__file__))
    shutil.copy(os.path.join(here, "plate.pro"), out)
    mesh(os.path.join(out, "plate.msh"))
    result = os.path.join(out, "getdp_plate.msh")
    if os.path.exists(result):
        os.remove(result)
    run = subprocess.run(["getdp", "plate.pro", "-msh", "plate.msh", "-solve", "Elast", "-pos", "Map", "-v2",
                          "-v", "1"], cwd=out, capture_output=True, text=True)
    if run.returncode != 0 or not os.path.exists(result):
        sys.exit("getdp failed:\n" + run.stdout + run.stderr)
    msh_reference.build(result, os.path.join(out, "getdp_plate.ref"))


if __name__ == "__main__":
    main(sys.argv[1])
