# ParaView's render time of one mesh, for the frame benchmark: run with
# pvbatch FILE.vtk RENDERS OUT [SECOND.vtk]. Surface with edges coloured by the
# point array strain_xx in a 320 x 320 view; a second file (the undeformed
# shape) is shown the same way beside it, as the viewer shows both meshes. Writes "load ms T" (reading the file, colouring
# and the first render, after Python and ParaView have started) and one
# "render ms T" per later render, each after a camera change and timed to the
# end of the GL work.
import sys
import time

from paraview.simple import (ColorBy, GetActiveViewOrCreate, LegacyVTKReader, Render, Show)

name, renders, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
load_start = time.perf_counter()
reader = LegacyVTKReader(FileNames=[name])
reader.UpdatePipeline()
view = GetActiveViewOrCreate("RenderView")
view.ViewSize = [320, 320]
view.OrientationAxesVisibility = 0
for source in [reader] + ([LegacyVTKReader(FileNames=[sys.argv[4]])] if len(sys.argv) > 4 else []):
    shown = Show(source, view)
    shown.SetRepresentationType("Surface With Edges")
    ColorBy(shown, ("POINTS", "strain_xx"))
view.ResetCamera()
Render(view)
window = view.GetRenderWindow()
window.WaitForCompletion()
load_ms = (time.perf_counter() - load_start) * 1000.0
camera = view.GetActiveCamera()
times = []
for i in range(renders):
    camera.Azimuth(0.5 if i % 2 == 0 else -0.5)
    start = time.perf_counter()
    Render(view)
    window.WaitForCompletion()
    times.append((time.perf_counter() - start) * 1000.0)
with open(out, "w") as f:
    f.write("load ms %.3f\n" % load_ms)
    for t in times:
        f.write("render ms %.3f\n" % t)
