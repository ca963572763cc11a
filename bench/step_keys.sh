#!/usr/bin/env bash
# The step keys of the real program on a large modal model, paired in one run
# with the load of the same mode alone, on the same cores.
#
#   bench/step_keys.sh [--nx N] [--ny N] [--rounds R] [--steps S] [--cores LIST] [--keep DIR]
#
# qdgen writes an N x N plate (default 1000 x 1000: a million elements) with
# three modes. Each round, in alternating order:
#   step: teldra --quiet NAME 1 under a private Xvfb with TELDRA_FRAME_LOG set;
#         once its first frames settle, S times Page Down and Page Up in turn
#         (modes 1 2 1 2 ...) through xdotool. A step's time runs from just
#         before the key is sent to the end of the next frame in the log (the
#         frame that shows the new mode); the console must say "Showing mode".
#   load: teldra --quiet NAME 2, from its start to the end of its first frame.
# Prints the median, the least and the largest of each.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
nx=1000
ny=1000
steps=6
cores=${BENCH_CORES:-4,5,6,7}
bench_values="--nx N --ny N --steps S"
source "$here/scripts/xvfb.sh"
bench_options "$0" "$@"
for tool in Xvfb xdotool taskset python3; do
  command -v "$tool" >/dev/null || { echo "step_keys: $tool is missing" >&2; exit 1; }
done
for exe in "$build/teldra" "$build/tools/qdgen"; do
  [ -x "$exe" ] || { echo "step_keys: $exe is missing; build first (cmake --build $build)" >&2; exit 1; }
done

use_work_folder "$keep" teldra-steps
start_xvfb 500 599 || { echo "step_keys: no Xvfb came up" >&2; exit 1; }
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2

cd "$work"
[ -f big.mod-3.oqd ] || "$build/tools/qdgen" --nx "$nx" --ny "$ny" --modes 3 big >/dev/null
log=$work/frames.log
results=$work/results.txt
: >"$results"

lines() { [ -f "$1" ] && wc -l <"$1" || echo 0; }
frame_end() { sed -n "${2}p" "$1" | sed 's/.* at //'; }

# Waits (at most $2 seconds) until the frame log has more than $1 lines.
wait_frames() {
  local deadline=$((SECONDS + $2))
  while [ "$(lines "$log")" -le "$1" ]; do
    [ $SECONDS -ge $deadline ] && return 1
    kill -0 "$teldra_pid" 2>/dev/null || return 1
    sleep 0.005
  done
}

settle() {
  local n
  n=$(lines "$log")
  while sleep 0.5; [ "$(lines "$log")" -ne "$n" ]; do n=$(lines "$log"); done
}

start_teldra() {
  rm -f "$log"
  start=$(date +%s.%N)
  TELDRA_FRAME_LOG="$log" taskset -c "$cores" "$build/teldra" --quiet big "$1" </dev/null >"$work/console.txt" 2>&1 &
  teldra_pid=$!
  wait_frames 0 120 || { echo "step_keys: teldra drew no frame" >&2; exit 1; }
}

stop_teldra() {
  kill "$teldra_pid" 2>/dev/null || true
  wait "$teldra_pid" 2>/dev/null || true
  teldra_pid=
}

run_load() {
  start_teldra 2
  python3 -c "import sys; print('load %.1f' % ((float(sys.argv[1]) - float(sys.argv[2])) * 1000))" \
    "$(frame_end "$log" 1)" "$start" >>"$results"
  stop_teldra
}

run_steps() {
  local window= i key before sent shown
  start_teldra 1
  for _ in $(seq 100); do
    window=$(xdotool search --name '^TELDRA - mode 1 of 3$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || { echo "step_keys: no window titled TELDRA - mode 1 of 3" >&2; exit 1; }
  settle
  for i in $(seq "$steps"); do
    key=$([ $((i % 2)) -eq 1 ] && echo Next || echo Prior)
    before=$(lines "$log")
    shown=$(grep -c 'Showing mode' "$work/console.txt" || true)
    sent=$(date +%s.%N)
    xdotool key --window "$window" "$key" 2>/dev/null
    wait_frames "$before" 30 || { echo "step_keys: no frame after $key" >&2; exit 1; }
    [ "$(grep -c 'Showing mode' "$work/console.txt")" -gt "$shown" ] ||
      { echo "step_keys: $key showed no other mode:" >&2; tail -n 3 "$work/console.txt" >&2; exit 1; }
    python3 -c "import sys; print('step %.1f' % ((float(sys.argv[1]) - float(sys.argv[2])) * 1000))" \
      "$(frame_end "$log" $((before + 1)))" "$sent" >>"$results"
    settle
  done
  stop_teldra
}

for r in $(seq "$rounds"); do
  if [ $((r % 2)) -eq 1 ]; then run_steps; run_load; else run_load; run_steps; fi
done

python3 - "$results" "$nx" "$ny" "$cores" <<'EOF'
import statistics, sys
values = {}
for line in open(sys.argv[1]):
    kind, ms = line.split()
    values.setdefault(kind, []).append(float(ms))
print(f"step_keys: {sys.argv[2]} x {sys.argv[3]} elements, three modes, cores {sys.argv[4]}")
for kind, what in (("step", "Page Down / Page Up to the next frame"), ("load", "teldra --quiet big 2 to its first frame")):
    v = values.get(kind, [])
    if v:
        print(f"  {what}: median {statistics.median(v):.0f} ms, least {min(v):.0f}, largest {max(v):.0f} ({len(v)} runs)")
EOF
