# ParaView's render time of one mesh, for the frame benchmark: run with
# pvbatch FILE.vtk RENDERS OUT [SECOND.vtk]. Surface with edges coloured by the
# point array strain_xx in 8 bands in a 320 x 320 view; a second file (the
# undeformed shape) is shown the same way beside it, as the viewer shows both
# meshes. Writes "load ms T" (reading the file, colouring and the first
# render, after Python and ParaView have started) and one "render ms T" per
# later render, each after a camera change and timed to the end of the GL work.
#
# PV_CAMERA=start (the default) puts the camera where the viewer starts: its
# perspective (a 53.13 degree view angle: a frustum of half-height 1 at
# distance 2) from the centre of the first file's bounds, 20 reference lengths
# away (a twentieth of the larger axis length, the axes reaching 1.2 times the
# coordinates and one unit more), and the camera changes are the viewer's
# arrow-key pans (a twentieth of the widened width, left and right in turn).
# PV_CAMERA=fit lets ParaView fit the mesh to the view and turns it by half a
# degree in turn instead. PV_SHOT=FILE.png saves the first picture there, and
# PV_COMPARE=VIEWER.png then also writes "cover_mismatch pct P": the share of
# the pixels covered by the mesh in either picture that it covers in only one.
import math
import os
import sys
import time

from paraview.simple import (ColorBy, GetActiveViewOrCreate, GetColorTransferFunction, LegacyVTKReader, Render,
                             SaveScreenshot, Show)

name, renders, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
camera_mode = os.environ.get("PV_CAMERA", "start")
load_start = time.perf_counter()
reader = LegacyVTKReader(FileNames=[name])
reader.UpdatePipeline()
view = GetActiveViewOrCreate("RenderView")
view.ViewSize = [320, 320]
view.OrientationAxesVisibility = 0
try:
    view.UseColorPaletteForBackground = 0
except AttributeError:
    pass
view.Background = [0.5, 0.5, 0.5]  # the viewer's grey, so that both pictures tell the mesh apart alike
for source in [reader] + ([LegacyVTKReader(FileNames=[sys.argv[4]])] if len(sys.argv) > 4 else []):
    shown = Show(source, view)
    shown.SetRepresentationType("Surface With Edges")
    ColorBy(shown, ("POINTS", "strain_xx"))
    shown.RescaleTransferFunctionToDataRange(True, False)
lut = GetColorTransferFunction("strain_xx")
lut.Discretize = 1
lut.NumberOfTableValues = 8

camera = view.GetActiveCamera()
x0, x1, y0, y1, _, _ = reader.GetDataInformation().GetBounds()
step = 0.0
if camera_mode == "start":
    # The axes' lengths, truncated, and the reference length, as the viewer derives them.
    ax1, ay1, ax0, ay0 = 1.2 * x1 + 1.0, 1.2 * y1 + 1.0, 1.2 * x0 - 1.0, 1.2 * y0 - 1.0
    if ax1 < 0:
        ax1 = -0.1 * ax0
    if ay1 < 0:
        ay1 = -0.1 * ay0
    if ax0 > 0:
        ax0 = -0.1 * ax1
    if ay0 > 0:
        ay0 = -0.1 * ay1
    reference = 0.05 * max(math.trunc(ax1 - ax0), math.trunc(ay1 - ay0))
    cx, cy = 0.5 * (x0 + x1), 0.5 * (y0 + y1)
    step = 0.05 * 1.2 * (x1 - x0)  # the viewer's arrow-key step

    def place(shift):
        # Through the view's own properties: a render pushes them onto its camera.
        view.CameraParallelProjection = 0
        view.CameraViewAngle = 2.0 * math.degrees(math.atan(0.5))
        view.CameraFocalPoint = [cx + shift, cy, 0.0]
        view.CameraPosition = [cx + shift, cy, 20.0 * reference]
        view.CameraViewUp = [0.0, 1.0, 0.0]

    place(0.0)
    Render(view)  # a first render may frame the data: placed again after it
    place(0.0)
else:
    view.ResetCamera()
Render(view)
window = view.GetRenderWindow()
window.WaitForCompletion()
load_ms = (time.perf_counter() - load_start) * 1000.0

lines = ["load ms %.3f" % load_ms]
shot = os.environ.get("PV_SHOT")
if shot:
    SaveScreenshot(shot, view, ImageResolution=[320, 320])
    compare = os.environ.get("PV_COMPARE")
    if compare and os.path.exists(compare):
        from vtkmodules.vtkIOImage import vtkPNGReader

        def covered(path):
            r = vtkPNGReader()
            r.SetFileName(path)
            r.Update()
            image = r.GetOutput()
            w, h, _ = image.GetDimensions()
            data = image.GetPointData().GetScalars()
            n = data.GetNumberOfComponents()
            mask = []
            for i in range(w * h):
                rgb = [data.GetComponent(i, k) for k in range(min(3, n))]
                mask.append(any(abs(c - 128) > 2 for c in rgb))
            return w, h, mask

        wa, ha, a = covered(shot)
        wb, hb, b = covered(compare)
        if (wa, ha) == (wb, hb):
            either = sum(1 for p, q in zip(a, b) if p or q)
            one = sum(1 for p, q in zip(a, b) if p != q)
            lines.append("cover_mismatch pct %.3f" % (100.0 * one / max(1, either)))
            lines.append("cover_pixels n %d %d" % (sum(a), sum(b)))

times = []
for i in range(renders):
    if camera_mode == "start":
        # Right then left: the mesh moves by a step, as the viewer's arrow keys move it.
        place(-step if i % 2 == 0 else 0.0)
    else:
        camera.Azimuth(0.5 if i % 2 == 0 else -0.5)
    start = time.perf_counter()
    Render(view)
    window.WaitForCompletion()
    times.append((time.perf_counter() - start) * 1000.0)
with open(out, "w") as f:
    for line in lines:
        f.write(line + "\n")
    for t in times:
        f.write("render ms %.3f\n" % t)
