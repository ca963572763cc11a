# Runs under mpiexec -n N pvbatch: every rank of the data server writes
# what it holds to OUT/rank<r>.txt: one line per cell with its element
# number, and one line per point with its node number and stress XX.
import sys
from paraview.simple import XMLPartitionedUnstructuredGridReader, ProgrammableFilter
pvtu, out = sys.argv[1], sys.argv[2]
reader = XMLPartitionedUnstructuredGridReader(FileName=[pvtu])
dump = ProgrammableFilter(Input=reader)
dump.Script = """
from vtkmodules.vtkParallelCore import vtkMultiProcessController
rank = vtkMultiProcessController.GetGlobalController().GetLocalProcessId()
data = self.GetInputDataObject(0, 0)
pieces = [data] if data.IsA('vtkDataSet') else []
if not pieces:
    it = data.NewIterator(); it.InitTraversal()
    while not it.IsDoneWithTraversal():
        pieces.append(it.GetCurrentDataObject()); it.GoToNextItem()
with open('%s/rank%%d.txt' %% rank, 'w') as f:
    for ds in pieces:
        el = ds.GetCellData().GetArray('element')
        for i in range(ds.GetNumberOfCells()):
            f.write('cell %%d\\n' %% el.GetValue(i))
        node = ds.GetPointData().GetArray('node'); sxx = ds.GetPointData().GetArray('stress XX')
        for i in range(ds.GetNumberOfPoints()):
            f.write('point %%d %%.17g\\n' %% (node.GetValue(i), sxx.GetValue(i)))
self.GetOutputDataObject(0).ShallowCopy(data)
""" % out
dump.UpdatePipeline()
