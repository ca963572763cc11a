# Plane elasticity models solved by FEniCSx (DOLFINx 0.5) and written with
# its VTKFile (.pvd + .pvtu + .vtu, one piece per MPI rank), for the
# conversion tests: a plate clamped on its left edge, pulled down on its
# right edge, under a load that rises to its full value in two steps of the
# series (or STEPS).
#
# usage: /usr/bin/python3 fenics_models.py MODEL NAME [STEPS]   (MODEL: p1tri, p2tri, quad, q2quad, cube)
#        mpirun -n 2 /usr/bin/python3 fenics_models.py p1tri NAME   (two pieces)
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import mpi_singleton  # noqa: E402

mpi_singleton.retry_failed_start()

import numpy as np
import ufl
from dolfinx import fem, io, mesh
from dolfinx.fem.petsc import LinearProblem
from mpi4py import MPI
from petsc4py import PETSc

model, name = sys.argv[1], sys.argv[2]
steps = int(sys.argv[3]) if len(sys.argv) > 3 else 2
comm = MPI.COMM_WORLD
cells = {"p1tri": (mesh.CellType.triangle, 1), "p2tri": (mesh.CellType.triangle, 2),
         "quad": (mesh.CellType.quadrilateral, 1), "q2quad": (mesh.CellType.quadrilateral, 2)}
if model == "cube":
    # A 3-D mesh, which the viewer refuses.
    domain = mesh.create_unit_cube(comm, 2, 2, 2)
    V = fem.VectorFunctionSpace(domain, ("CG", 1))
    u = fem.Function(V)
    u.name = "u"
    with io.VTKFile(comm, name + ".pvd", "w") as f:
        f.write_function([u], 0.0)
    sys.exit(0)

cell, degree = cells[model]
domain = mesh.create_rectangle(comm, [np.array([0.0, 0.0]), np.array([4.0, 1.0])], [8, 3], cell)
V = fem.VectorFunctionSpace(domain, ("CG", degree))
E, nu = 200e3, 0.3
mu, lam = E / (2 * (1 + nu)), E * nu / ((1 + nu) * (1 - 2 * nu))


def epsilon(w):
    return ufl.sym(ufl.grad(w))


def sigma(w):
    return 2 * mu * epsilon(w) + lam * ufl.tr(epsilon(w)) * ufl.Identity(2)


left = mesh.locate_entities_boundary(domain, 1, lambda x: np.isclose(x[0], 0.0))
clamp = fem.dirichletbc(np.zeros(2, dtype=PETSc.ScalarType), fem.locate_dofs_topological(V, 1, left), V)
right = mesh.locate_entities_boundary(domain, 1, lambda x: np.isclose(x[0], 4.0))
tags = mesh.meshtags(domain, 1, right, np.full(len(right), 1, dtype=np.int32))
ds = ufl.Measure("ds", domain=domain, subdomain_data=tags)
u_, v_ = ufl.TrialFunction(V), ufl.TestFunction(V)
load = fem.Constant(domain, PETSc.ScalarType((0.0, -10.0)))
a = ufl.inner(sigma(u_), epsilon(v_)) * ufl.dx
L = ufl.dot(load, v_) * ds(1)

# DOLFINx 0.5.2's VTKFile writes a degree-1 tensor on quadrilaterals as cell
# data with other nodes' values (its check for cell data takes the tensor's
# four components for four dofs per cell): there the tensors go out as
# three-component vectors xx, yy, xy, a layout the conversion reads too.
voigt = model == "quad"
T = fem.VectorFunctionSpace(domain, ("CG", degree), dim=3) if voigt else fem.TensorFunctionSpace(domain, ("CG", degree))


def as_written(t):
    return ufl.as_vector([t[0, 0], t[1, 1], t[0, 1]]) if voigt else t


u = fem.Function(V)
u.name = "u"
stress = fem.Function(T)
stress.name = "stress"
strain = fem.Function(T)
strain.name = "strain"
with io.VTKFile(comm, name + ".pvd", "w") as f:
    for step in range(steps):
        load.value = (0.0, -10.0 * (step + 1) / steps)
        solved = LinearProblem(a, L, bcs=[clamp], petsc_options={"ksp_type": "preonly", "pc_type": "lu"}).solve()
        u.x.array[:] = solved.x.array
        stress.interpolate(fem.Expression(as_written(sigma(u)), T.element.interpolation_points()))
        strain.interpolate(fem.Expression(as_written(epsilon(u)), T.element.interpolation_points()))
        f.write_function([u, stress, strain], 0.25 * (step + 1))
