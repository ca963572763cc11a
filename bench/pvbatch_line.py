# pvbatch's side of bench/line_vs_pvbatch.sh: the job qdrender --line --csv
# does, in ParaView: read the mesh, sample the nodal fields at evenly spaced
# points of a line (Plot Over Line, the points' cells interpolated), write a CSV.
#
# usage: pvbatch pvbatch_line.py IN.vtu X0,Y0,X1,Y1 POINTS OUT.csv
import sys

from paraview.simple import PlotOverLine, SaveData, XMLUnstructuredGridReader

x0, y0, x1, y1 = (float(v) for v in sys.argv[2].split(','))
reader = XMLUnstructuredGridReader(FileName=[sys.argv[1]])
line = PlotOverLine(Input=reader)
line.Point1 = [x0, y0, 0.0]
line.Point2 = [x1, y1, 0.0]
line.SamplingPattern = 'Sample Uniformly'
line.Resolution = int(sys.argv[3]) - 1  # intervals: POINTS points, both ends included
SaveData(sys.argv[4], proxy=line)
