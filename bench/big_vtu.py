# The 1,000,000-cell .vtu of the open-directly benchmark, written by VTK's
# own writer as ParaView saves: appended raw binary, zlib-compressed. Made
# from the viewer's model of a generated plate (qd2vtu's .vtu), with the
# arrays a solver writes: the displacement "u" (3 components) and the
# symmetric tensors "stress" and "strain" (xx, yy, zz, xy, yz, xz).
#
# usage: /usr/bin/python3 big_vtu.py IN.vtu OUT.vtu
import sys

import numpy as np
from vtkmodules.util.numpy_support import numpy_to_vtk, vtk_to_numpy
from vtkmodules.vtkCommonDataModel import vtkUnstructuredGrid
from vtkmodules.vtkIOXML import vtkXMLUnstructuredGridReader, vtkXMLUnstructuredGridWriter

reader = vtkXMLUnstructuredGridReader()
reader.SetFileName(sys.argv[1])
reader.Update()
grid = reader.GetOutput()
out = vtkUnstructuredGrid()
out.SetPoints(grid.GetPoints())
out.SetCells(grid.GetCellTypesArray(), grid.GetCells())
points = grid.GetPointData()


def column(name):
    return vtk_to_numpy(points.GetArray(name)).astype(np.float64)


def add(name, values):
    a = numpy_to_vtk(np.ascontiguousarray(values), deep=1)
    a.SetName(name)
    out.GetPointData().AddArray(a)


u = column("displacement")
add("u", np.column_stack([u[:, 0], u[:, 1], np.zeros(len(u))]))
for kind in ("stress", "strain"):
    xx, yy, xy = column(kind + " XX"), column(kind + " YY"), column(kind + " XY")
    if kind == "strain":
        xy = xy / 2  # the tensor's xy: qd2vtu's strain XY is the engineering shear
    zero = np.zeros(len(xx))
    add(kind, np.column_stack([xx, yy, zero, xy, zero, zero]))
writer = vtkXMLUnstructuredGridWriter()
writer.SetInputData(out)
writer.SetFileName(sys.argv[2])
writer.SetDataModeToAppended()
writer.EncodeAppendedDataOff()
writer.SetCompressorTypeToZLib()
sys.exit(0 if writer.Write() == 1 else 1)
