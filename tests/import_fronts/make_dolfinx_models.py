"""Writes the DOLFINx models of the XDMF front end's tests, each NAME.xdmf
(with NAME.h5) beside NAME.ref, its reference (xdmf_reference.py).

Usage: make_dolfinx_models.py OUTDIR [--parallel]

A rectangle meshed by Gmsh and read by DOLFINx's gmshio, P1 and P2, of
triangles and of quads; a displacement u, a temperature (both of the
mesh's degree) and a cell-wise (DG0) 2 x 2 stress written at three times
by XDMFFile, the P1 quads with tags of their left edge's facets. With --parallel (run under mpirun -n 2) the P1 triangles of
both ranks go into one file. Also a cube of tetrahedra, for the refusal."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import mpi_singleton  # noqa: E402

mpi_singleton.retry_failed_start()

TIMES = (0.25, 0.5, 1.0)


def rectangle(comm, quads, order):
    import gmsh
    from dolfinx.io import gmshio
    if comm.rank == 0:
        gmsh.initialize()
        gmsh.option.setNumber("General.Terminal", 0)
        gmsh.model.add("rectangle")
        s = gmsh.model.occ.addRectangle(0, 0, 0, 2, 1)
        gmsh.model.occ.synchronize()
        gmsh.model.addPhysicalGroup(2, [s], 1)
        gmsh.option.setNumber("Mesh.MeshSizeMax", 0.4)
        if quads:
            gmsh.model.mesh.setRecombine(2, s)
        gmsh.model.mesh.generate(2)
        if order > 1:
            gmsh.model.mesh.setOrder(order)
    m, _, _ = gmshio.model_to_mesh(gmsh.model, comm, 0, gdim=2)
    if comm.rank == 0:
        gmsh.finalize()
    return m


def write_series(m, path, degree, facet_tags=False):
    import numpy as np
    from dolfinx import fem, io, mesh
    u = fem.Function(fem.VectorFunctionSpace(m, ("Lagrange", degree)))
    u.name = "u"
    temperature = fem.Function(fem.FunctionSpace(m, ("Lagrange", degree)))
    temperature.name = "temperature"
    sigma = fem.Function(fem.TensorFunctionSpace(m, ("DG", 0)))
    sigma.name = "sigma"
    with io.XDMFFile(m.comm, path, "w") as f:
        f.write_mesh(m)
        if facet_tags:
            # Tags of the left edge's facets: a grid of lines of its own.
            m.topology.create_connectivity(1, 2)
            left = mesh.locate_entities_boundary(m, 1, lambda x: np.isclose(x[0], 0))
            tags = mesh.meshtags(m, 1, np.sort(left), np.full(len(left), 7, dtype=np.int32))
            tags.name = "left"
            f.write_meshtags(tags)
        for t in TIMES:
            u.interpolate(lambda x: np.vstack((np.sin(1.3 * x[0] + t) * 1e-2 + x[1] / 7e3,
                                               np.cos(x[0] * x[1]) * 1e-3 + t / 3)))
            temperature.interpolate(lambda x: 20 + x[0] * 3.3 + x[1] / 9 + t)
            sigma.interpolate(lambda x: np.vstack((x[0] * 1e3 + t, x[1] / 3, x[1] / 3, -x[0] * t)))
            f.write_function(u, t)
            f.write_function(temperature, t)
            f.write_function(sigma, t)


def main(out, parallel):
    if not parallel:
        # Two ranks, each writing its part of one file; started before this
        # process starts MPI itself, which mpirun would take for its own.
        os.makedirs(out, exist_ok=True)
        command = ["mpirun", "-n", "2"]
        if os.geteuid() == 0:
            command += ["--allow-run-as-root", "--oversubscribe"]
        subprocess.run(command + [sys.executable, os.path.abspath(__file__), out, "--parallel"], check=True)
    from mpi4py import MPI
    from dolfinx import io, mesh
    comm = MPI.COMM_WORLD
    if parallel:
        write_series(rectangle(comm, False, 1), os.path.join(out, "dolfinx_tri_p1_mpi2.xdmf"), 1)
        return
    for quads in (False, True):
        for degree in (1, 2):
            name = "dolfinx_%s_p%d" % ("quad" if quads else "tri", degree)
            write_series(rectangle(comm, quads, degree), os.path.join(out, name + ".xdmf"), degree,
                         facet_tags=quads and degree == 1)
    cube = mesh.create_unit_cube(comm, 2, 2, 2)
    with io.XDMFFile(comm, os.path.join(out, "dolfinx_cube.xdmf"), "w") as f:
        f.write_mesh(cube)

    import xdmf_reference
    for name in ("dolfinx_tri_p1", "dolfinx_tri_p2", "dolfinx_quad_p1", "dolfinx_quad_p2", "dolfinx_tri_p1_mpi2"):
        xdmf_reference.build(os.path.join(out, name + ".xdmf"), os.path.join(out, name + ".ref"))


if __name__ == "__main__":
    main(sys.argv[1], "--parallel" in sys.argv[2:])
