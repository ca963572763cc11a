# pvbatch's side of bench/qdrender_vs_pvbatch.sh: the job qdrender does, in
# ParaView: read the mesh, colour by the nodal strain xx, surface with edges,
# 320 x 320, write a PNG.
#
# usage: pvbatch pvbatch_render.py IN.vtu OUT.png [ARRAY [COMPONENT]]
# (ARRAY: strain_xx by default; COMPONENT: colour by that component of a
# point array instead of its magnitude, as for a solver's strain tensor: strain 0)
import sys

from paraview.simple import (ColorBy, GetActiveViewOrCreate, SaveScreenshot, Show,
                             XMLUnstructuredGridReader)

reader = XMLUnstructuredGridReader(FileName=[sys.argv[1]])
view = GetActiveViewOrCreate('RenderView')
view.ViewSize = [320, 320]
view.OrientationAxesVisibility = 0
shown = Show(reader, view)
shown.SetRepresentationType('Surface With Edges')
ColorBy(shown, ('POINTS', sys.argv[3], sys.argv[4]) if len(sys.argv) > 4 else ('POINTS', sys.argv[3] if len(sys.argv) > 3 else 'strain_xx'))
shown.RescaleTransferFunctionToDataRange(True, False)
view.ResetCamera()
SaveScreenshot(sys.argv[2], view, ImageResolution=[320, 320])
