#!/usr/bin/env bash
# Frame times of the three outline modes ("l": all, where visible, none) of
# the real program on generated models, drawn by Mesa's llvmpipe under a
# private Xvfb with two render threads on two cores.
#
#   bench/outline-frames.sh [BUILD_DIR] [FRAMES]
#
# Each model runs once; in that run every mode draws FRAMES frames, the modes
# taking turns (each press of "l" draws one frame in the next mode), each
# timed by the program itself through TELDRA_FRAME_LOG (glFinish at the
# frame's end). A capture of each mode shows what it drew.
# Models: 500 x 200 (100,000 elements) and 1000 x 1000 (1,000,000 elements).
# CORES (default 2,3) picks the two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
frames=${2:-9}
cores=${CORES:-2,3}
out=out/outline-frames
mkdir -p "$out"
. scripts/xvfb.sh

teldra=$build/teldra
qdgen=$build/tools/qdgen
[ -x "$teldra" ] && [ -x "$qdgen" ] || { echo "build first: $teldra and $qdgen are needed" >&2; exit 1; }

start_xvfb 140 199 || { echo "no Xvfb came up" >&2; exit 1; }
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

lines() { [ -f "$1" ] && wc -l <"$1" || echo 0; }

# Waits (at most $2 seconds) until the log has more than $1 lines.
wait_lines() {
  local want=$1 limit=$2 t=0
  while [ "$(lines "$log")" -le "$want" ]; do
    sleep 0.05
    t=$((t + 1))
    if [ $t -gt $((limit * 20)) ]; then echo "timed out waiting for a frame" >&2; return 1; fi
  done
  return 0
}

# Shares of mesh pixels that are black and coloured in a capture (the mesh is
# what is not background grey).
shares() {
  python3 - "$1" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()[18:]
px = [d[i:i + 3] for i in range(0, len(d), 3)]
mesh = [p for p in px if p != b'\x80\x80\x80']
black = sum(1 for p in mesh if max(p) < 20)
print("%5.1f %% of the window is mesh, %5.1f %% of it black" % (100 * len(mesh) / len(px), 100 * black / max(len(mesh), 1)))
PY
}

printf '%-10s %-12s %10s %10s %10s   %s\n' elements mode median_ms min_ms max_ms picture
for size in "500 200" "1000 1000"; do
  set -- $size
  nx=$1 ny=$2
  dir=$out/m${nx}x${ny}
  mkdir -p "$dir"
  [ -f "$dir/plate.oqd" ] || "$qdgen" --nx "$nx" --ny "$ny" --length 100 --height "$((100 * ny / nx))" "$dir/plate" >/dev/null
  log=$PWD/$dir/frames.log
  rm -f "$log"
  (cd "$dir" && printf 'plate\n' | TELDRA_FRAME_LOG=$log LP_NUM_THREADS=2 LIBGL_ALWAYS_SOFTWARE=1 \
     GALLIUM_DRIVER=llvmpipe taskset -c "$cores" "$OLDPWD/$teldra" >/dev/null 2>&1) &
  pid=$!
  win=
  for _ in $(seq 1200); do
    win=$(xdotool search --name '^TELDRA$' 2>/dev/null | head -1) && [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "no mesh window for $nx x $ny" >&2; exit 1; }
  wait_lines 0 120
  sleep 1
  # Each "l" draws one frame in the next mode, so the modes take turns frame by
  # frame and share whatever else the machine does meanwhile.
  : >"$log.modes"
  for _ in $(seq "$frames"); do
    for mode in visible none all; do
      n=$(lines "$log")
      xdotool windowfocus --sync "$win" key l 2>/dev/null
      wait_lines "$n" 120
      echo "$mode $(tail -n 1 "$log")" >>"$log.modes"
    done
  done
  for mode in visible none all; do
    n=$(lines "$log")
    xdotool windowfocus --sync "$win" key l 2>/dev/null
    wait_lines "$n" 120
    rm -f "$dir/Screen.tga"
    xdotool windowfocus --sync "$win" key y 2>/dev/null
    for _ in $(seq 200); do [ -s "$dir/Screen.tga" ] && break; sleep 0.05; done
    sleep 0.2
    mv "$dir/Screen.tga" "$dir/$mode.tga"
  done
  for mode in all visible none; do
    stats=$(awk -v m=$mode '$1 == m { print $5 }' "$log.modes" | sort -n | awk -v e=$((nx * ny)) -v m=$mode '
      { v[NR] = $1 } END { printf "%-10d %-12s %10.1f %10.1f %10.1f", e, m, v[int((NR + 1) / 2)], v[1], v[NR] }')
    echo "$stats   $(shares "$dir/$mode.tga")"
  done
  xdotool windowfocus --sync "$win" key Escape 2>/dev/null || true
  wait "$pid" || true
  pid=
done
