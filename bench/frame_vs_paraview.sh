#!/usr/bin/env bash
# Redraw and load-to-picture of the real program against ParaView on the same
# generated plates, paired in one run on the same cores.
#
#   bench/frame_vs_paraview.sh [--install] [--sizes "100k 1m 10m"] [--rounds R]
#                              [--cores LIST] [--renders N] [--keep DIR] [--viewer-only]
#                              [--peer BUILD]
#
# For each size and round: qdgen writes the model, plate_vtk the same mesh and
# point data as VTK files; the real teldra runs under a private Xvfb with two
# llvmpipe threads and TELDRA_FRAME_LOG set (each frame timed from its first
# clear to the end of a glFinish before the swap), is given the file name on
# its console, saves its start picture (Y), and gets redraw-causing keys
# through xdotool: arrow keys on the deformed mesh with outlines and without
# (l twice), "b" for both meshes and arrow keys again, with and without
# outlines, then every colour code key each followed by two arrow keys. Then
# pvbatch draws the same mesh (surface with edges, strain xx in 8 bands,
# 320 x 320) from the viewer's start view (its perspective and position from
# the mesh's bounds) after pans of the viewer's arrow-key step, alone and
# beside its undeformed shape, and checks that its start picture covers the
# viewer's pixels; ParaView framing the mesh itself and turning it is the
# second figure. Both are pinned to the same cores, in alternated rounds.
# Prints the medians over all rounds, their ratios, and both programs' peak
# memory (the viewer's also as it stood by its first picture and after the
# deformed mesh alone). --install installs ParaView first when pvbatch is missing;
# --viewer-only times the viewer alone (no VTK files, no pvbatch), for quick
# comparisons of two builds; --peer BUILD times the viewer of another build
# folder too, its round after each of this one's, and prints its medians and
# the ratios of this build's frames to its.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
sizes="100k 1m"
rounds=3
cores=${BENCH_CORES:-0,1}
renders=20
keep=
install=0
viewer_only=0
peer=
while [ $# -gt 0 ]; do
  case $1 in
    --install) install=1 ;;
    --sizes) sizes=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    --cores) cores=$2; shift ;;
    --renders) renders=$2; shift ;;
    --keep) keep=$2; shift ;;
    --viewer-only) viewer_only=1 ;;
    --peer) peer=$2; shift ;;
    *) echo "usage: $0 [--install] [--sizes \"100k 1m 10m\"] [--rounds R] [--cores LIST] [--renders N] [--keep DIR] [--viewer-only] [--peer BUILD]" >&2
       exit 2 ;;
  esac
  shift
done

for tool in Xvfb xdotool taskset python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "frame_vs_paraview: $tool is missing" >&2; exit 1; }
done
for exe in "$build/teldra" "$build/tools/qdgen" "$build/bench/plate_vtk" ${peer:+"$peer/teldra"}; do
  [ -x "$exe" ] || { echo "frame_vs_paraview: $exe is missing; build first (cmake --build ${exe%/*})" >&2; exit 1; }
done
if [ "$viewer_only" -eq 0 ] && ! command -v pvbatch >/dev/null; then
  if [ "$install" -eq 1 ]; then
    apt-get install -y --no-install-recommends paraview
  else
    echo "frame_vs_paraview: pvbatch is missing; ParaView is not timed (--install installs it)" >&2
  fi
fi

# ParaView is timed unless --viewer-only, where it is installed.
paraview_timed() { [ "$viewer_only" -eq 0 ] && command -v pvbatch >/dev/null; }

source "$here/scripts/xvfb.sh"
use_work_folder "$keep" teldra-frames
start_xvfb 400 499 || { echo "frame_vs_paraview: no Xvfb came up" >&2; exit 1; }

export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2

# Elements along x and y and the plate size of each model: square elements.
plate_args() {
  case $1 in
    100k) echo "--nx 500 --ny 200 --length 10 --height 4" ;;
    1m) echo "--nx 2000 --ny 500 --length 10 --height 2.5" ;;
    10m) echo "--nx 6325 --ny 1581 --length 10 --height 2.5" ;;
    *) echo "frame_vs_paraview: unknown size $1 (100k, 1m or 10m)" >&2; exit 2 ;;
  esac
}

lines() { [ -f "$1" ] && wc -l <"$1" || echo 0; }

# Waits (at most $2 seconds) until the frame log $1 has more than $3 lines.
wait_frames() {
  local deadline=$((SECONDS + $2))
  while [ "$(lines "$1")" -le "$3" ]; do
    [ $SECONDS -ge $deadline ] && return 1
    kill -0 "$teldra_pid" 2>/dev/null || return 1
    sleep 0.02
  done
}

# The viewer's peak memory so far, as line "KIND MB M" appended to $2.
peak_so_far() {
  awk -v kind="$1" '/^VmHWM/ {printf "%s MB %.1f\n", kind, $2 / 1024}' "/proc/$teldra_pid/status" >>"$2" 2>/dev/null || true
}

# Sends one key to the mesh window and waits for its frame; echoes the frame's line.
key_frame() {
  local log=$1 window=$2 key=$3 before
  before=$(lines "$log")
  xdotool windowfocus --sync "$window" key "$key" >/dev/null 2>&1
  wait_frames "$log" 60 "$before" || { echo "frame_vs_paraview: no frame after key $key" >&2; return 1; }
  sed -n "$((before + 1))p" "$log"
}

# One run of the viewer: writes lines "KIND ms T" to $2.
run_teldra() {
  local name=$1 out=$2 log="$work/frames.log" window= start frame
  # The last round's echo goes first: truncating hundreds of megabytes of it
  # as the shell opens the file would be timed as the viewer's load.
  rm -f "$log" "$work/echo.txt"
  cd "$work"
  start=$(date +%s.%N)
  printf '%s\n' "$name" | TELDRA_FRAME_LOG="$log" taskset -c "$cores" "$build/teldra" >"$work/echo.txt" 2>&1 &
  teldra_pid=$!
  wait_frames "$log" 300 0 || { echo "frame_vs_paraview: teldra drew no frame" >&2; return 1; }
  frame=$(head -n 1 "$log")
  python3 -c "import sys; print('load ms %.3f' % ((float(sys.argv[1]) - float(sys.argv[2])) * 1000))" \
    "${frame##* at }" "$start" >>"$out"
  for _ in $(seq 100); do
    window=$(xdotool search --name '^TELDRA$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || { echo "frame_vs_paraview: no TELDRA window" >&2; return 1; }
  # Frames of the window's first exposure settle before the keys start.
  local settled=$(lines "$log")
  while sleep 0.5; [ "$(lines "$log")" -ne "$settled" ]; do settled=$(lines "$log"); done
  peak_so_far peak_start "$out"  # load and first picture
  # The start picture, for the check that ParaView covers the same pixels.
  rm -f "$work/Screen.png"
  xdotool windowfocus --sync "$window" key Y >/dev/null 2>&1
  for _ in $(seq 100); do [ -s "$work/Screen.png" ] && break; sleep 0.05; done
  sleep 0.2
  local i key kind
  # Six arrow keys, right and left in turn, timed as kind $1.
  arrows() {
    for i in 1 2 3 4 5 6; do
      key_frame "$log" "$window" $([ $((i % 2)) -eq 0 ] && echo Left || echo Right) | sed "s/^frame [0-9]* /$1 /" >>"$out"
    done
  }
  arrows arrow_deformed
  key_frame "$log" "$window" l >/dev/null
  key_frame "$log" "$window" l >/dev/null  # all, where visible, none
  arrows arrow_deformed_bare
  peak_so_far peak_deformed "$out"  # the deformed mesh turned, with outlines and without
  key_frame "$log" "$window" l >/dev/null
  key_frame "$log" "$window" b >/dev/null
  arrows arrow_both
  key_frame "$log" "$window" l >/dev/null
  key_frame "$log" "$window" l >/dev/null
  arrows arrow_both_bare
  key_frame "$log" "$window" l >/dev/null
  for key in 1 2 3 4 5 exclam at numbersign dollar percent 0 minus; do
    key_frame "$log" "$window" "$key" | sed 's/^frame [0-9]* /code_change /' >>"$out"
    for i in 1 2; do
      key_frame "$log" "$window" $([ $i -eq 1 ] && echo Left || echo Right) | sed 's/^frame [0-9]* /arrow_codes /' >>"$out"
    done
  done
  peak_so_far peak "$out"  # after all of it
  xdotool windowfocus --sync "$window" key Escape >/dev/null 2>&1 || true
  local deadline=$((SECONDS + 30))
  while kill -0 "$teldra_pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  kill "$teldra_pid" 2>/dev/null || true
  wait "$teldra_pid" 2>/dev/null || true
  teldra_pid=
}

run_paraview() {
  local vtk=$1 out=$2
  paraview_timed || return 0
  rm -f "$work/pv.png"
  PV_CAMERA=start PV_SHOT="$work/pv.png" PV_COMPARE="$work/Screen.png" \
    /usr/bin/time -f "pv_peak MB %M" -o "$work/pv-time.txt" \
    taskset -c "$cores" pvbatch "$here/bench/paraview_frames.py" "$vtk" "$renders" "$work/pv.txt" >/dev/null 2>&1 ||
    { echo "frame_vs_paraview: pvbatch failed on $vtk" >&2; return 1; }
  sed 's/^load /pv_load /; s/^render /pv_render /' "$work/pv.txt" >>"$out"
  awk '{printf "pv_peak MB %.1f\n", $3 / 1024}' "$work/pv-time.txt" >>"$out"
  # Both shapes, as the viewer draws them after "b".
  PV_CAMERA=start taskset -c "$cores" pvbatch "$here/bench/paraview_frames.py" "$vtk" "$renders" "$work/pv2.txt" \
    "${vtk%.vtk}-undeformed.vtk" >/dev/null 2>&1 || { echo "frame_vs_paraview: pvbatch failed on both shapes" >&2; return 1; }
  sed -n 's/^render /pv_render_both /p' "$work/pv2.txt" >>"$out"
  # The second figure: ParaView framing the mesh itself and turning it.
  PV_CAMERA=fit taskset -c "$cores" pvbatch "$here/bench/paraview_frames.py" "$vtk" "$renders" "$work/pv3.txt" \
    >/dev/null 2>&1 && sed -n 's/^render /pv_render_fit /p' "$work/pv3.txt" >>"$out" || true
}

echo "renderer: llvmpipe, LP_NUM_THREADS=2, cores $cores, window 320 x 320, $rounds rounds"
for size in $sizes; do
  args=$(plate_args "$size")
  results="$work/results-$size.txt"
  : >"$results"
  : >"$work/peer-$size.txt"
  # No text copy of the largest plate: several gigabytes for ParaView's text load alone.
  (cd "$work" && "$build/tools/qdgen" $args "plate$size" &&
     { [ "$viewer_only" -eq 1 ] || { "$build/bench/plate_vtk" $args "plate$size.vtk" &&
       "$build/bench/plate_vtk" --undeformed $args "plate$size-undeformed.vtk" &&
       { [ "$size" = 10m ] || "$build/bench/plate_vtk" --ascii $args "plate$size-ascii.vtk"; }; }; })
  for round in $(seq "$rounds"); do
    run_teldra "plate$size" "$results"
    if [ -n "$peer" ]; then
      own=$build build=$peer
      run_teldra "plate$size" "$work/peer-$size.txt"
      build=$own
    fi
    run_paraview "$work/plate$size.vtk" "$results"
    # ParaView's load from a text file, like the viewer's.
    if paraview_timed && [ -f "$work/plate$size-ascii.vtk" ]; then
      taskset -c "$cores" pvbatch "$here/bench/paraview_frames.py" "$work/plate$size-ascii.vtk" 1 "$work/pva.txt" \
        >/dev/null 2>&1 && sed -n 's/^load /pv_load_text /p' "$work/pva.txt" >>"$results"
    fi
  done
  for path in "$results" ${peer:+"$work/peer-$size.txt"}; do
  label=$size; [ "$path" = "$results" ] || label="$size (peer $peer)"
  python3 - "$label" "$path" <<'PYEOF'
import statistics, sys
size, path = sys.argv[1], sys.argv[2]
values = {}
for line in open(path):
    parts = line.split()
    if len(parts) >= 3 and parts[1] in ("ms", "pct", "MB"):
        values.setdefault(parts[0], []).append(float(parts[2]))
med = {k: statistics.median(v) for k, v in values.items()}
def show(label, key):
    if key in med:
        print("  %-44s %9.1f ms  (median of %d)" % (label, med[key], len(values[key])))
print("%s elements:" % size)
show("teldra frame, arrow keys, deformed mesh", "arrow_deformed")
show("teldra frame, arrow keys, deformed, no outlines", "arrow_deformed_bare")
show("teldra frame, arrow keys, both meshes", "arrow_both")
show("teldra frame, arrow keys, both, no outlines", "arrow_both_bare")
show("teldra frame, arrow keys, all codes, both", "arrow_codes")
show("teldra frame after a colour-code key, both", "code_change")
show("ParaView render after a pan, start view", "pv_render")
show("ParaView render, both shapes, start view", "pv_render_both")
show("ParaView render, framed by itself, turned", "pv_render_fit")
show("teldra start to first picture", "load")
show("ParaView load, colour, first render (binary)", "pv_load")
show("ParaView load, colour, first render (text)", "pv_load_text")
if "cover_mismatch" in values:
    print("  %-44s %9.2f %%  (pixels covered by one picture only)" % ("start pictures: mesh cover differs", max(values["cover_mismatch"])))
for key, label in (("peak_start", "teldra peak memory by the first picture"),
                   ("peak_deformed", "teldra peak memory, deformed mesh turned"),
                   ("peak", "teldra peak memory"), ("pv_peak", "pvbatch peak memory")):
    if key in values:
        print("  %-44s %9.1f MB (largest of %d)" % (label, max(values[key]), len(values[key])))
if "pv_render" in med:
    for key, label in (("arrow_deformed", "deformed"), ("arrow_deformed_bare", "deformed, no outlines")):
        if key in med:
            print("  ratio teldra / ParaView, %-24s %6.3f" % (label, med[key] / med["pv_render"]))
if "pv_render_both" in med:
    # The colour codes are run on both meshes.
    for key, label in (("arrow_both", "both meshes"), ("arrow_both_bare", "both, no outlines"),
                       ("arrow_codes", "all codes, both meshes"), ("code_change", "code change, both")):
        if key in med:
            print("  ratio teldra / ParaView, %-24s %6.3f" % (label, med[key] / med["pv_render_both"]))
if "pv_render_fit" in med and "arrow_deformed" in med:
    print("  ratio teldra / ParaView framed by itself    %6.3f" % (med["arrow_deformed"] / med["pv_render_fit"]))
for key in ("pv_load", "pv_load_text"):
    if "load" in med and key in med:
        print("  ratio teldra / ParaView load (%s) %6.3f" % ("binary" if key == "pv_load" else "text", med["load"] / med[key]))
with open(path + ".medians", "w") as f:
    for k, v in med.items():
        f.write("%s %.3f\n" % (k, v))
PYEOF
  done
done
# How the viewer's frames grow with the model: each size against the smallest.
python3 - "$work" $sizes <<'PYEOF'
import os, sys
work, sizes = sys.argv[1], sys.argv[2:]
keys = ("arrow_deformed", "arrow_deformed_bare", "arrow_both", "arrow_both_bare", "arrow_codes", "code_change")
def medians(name):
    path = os.path.join(work, name + ".medians")
    return dict((k, float(v)) for k, v in (line.split() for line in open(path))) if os.path.exists(path) else {}
peer = {size: medians("peer-%s.txt" % size) for size in sizes}
for size in sizes:
    if peer[size]:
        own = medians("results-%s.txt" % size)
        print("this build against the peer, %s elements:" % size)
        for key in keys:
            if key in own and key in peer[size]:
                print("  %-22s %6.2f" % (key, own[key] / peer[size][key]))
for label, name in (("teldra", "results-%s.txt"), ("peer", "peer-%s.txt")):
    med = {size: medians(name % size) for size in sizes if medians(name % size)}
    if len(med) > 1 and sizes[0] in med:
        base = sizes[0]
        print("%s frame against %s elements:" % (label, base))
        for size in sizes[1:]:
            for key in keys[:5]:
                if key in med.get(size, {}) and key in med[base]:
                    print("  %-5s %-22s %6.2f" % (size, key, med[size][key] / med[base][key]))
PYEOF
