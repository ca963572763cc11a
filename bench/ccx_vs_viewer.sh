#!/usr/bin/env bash
# The real ccx2qd on the generator's 1000 x 1000 CPS8 job against the real
# viewer loading what it wrote, paired in alternated rounds on the same cores.
#
#   bench/ccx_vs_viewer.sh [--rounds R] [--cores LIST] [--keep DIR] [--against OLD_CCX2QD] [--convert-only]
#
# Each round runs, one after the other: ccx2qd writing new files (the old
# ones removed first), ccx2qd replacing the files it wrote, then teldra on
# them under a private Xvfb, given the name on its command line, once as it
# starts by default (its echo to a file) and once with --quiet. teldra's load
# is timed from its start to the end of its first frame (TELDRA_FRAME_LOG:
# glFinish, then the time); the frame's own drawing is printed beside it.
# Prints the medians over all rounds and the conversion's ratio to each load.
# --against adds another build of ccx2qd to each round (convert_old, run
# before or after convert_new in turn; both must write the same bytes), for
# checking that a change costs no time; --convert-only leaves out teldra.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
against=
convert_only=
bench_values="--against OLD_CCX2QD"
bench_flags="--convert-only"
source "$here/scripts/xvfb.sh"
bench_options "$0" "$@"
[ -z "$against" ] || against=$(realpath "$against")
[ -z "$against" ] || [ -x "$against" ] || { echo "ccx_vs_viewer: $against is missing" >&2; exit 1; }
for tool in Xvfb taskset python3; do
  command -v "$tool" >/dev/null || { echo "ccx_vs_viewer: $tool is missing" >&2; exit 1; }
done
for exe in "$build/tools/qdgen" "$build/tools/ccx2qd" "$build/teldra"; do
  [ -x "$exe" ] || { echo "ccx_vs_viewer: $exe is missing; build first (cmake --build $build)" >&2; exit 1; }
done

use_work_folder "$keep" teldra-ccx-viewer
start_xvfb 500 599 || { echo "ccx_vs_viewer: no Xvfb came up" >&2; exit 1; }
cd "$work"
[ -f plate.inp ] && [ -f plate.frd ] ||
  "$build/tools/qdgen" --nx 1000 --ny 1000 --materials 2 --ccx8 plate >/dev/null
times="$work/times.txt"
: >"$times"

seconds_since() { python3 -c "import sys, time; print('%.3f' % (time.time() - float(sys.argv[1])))" "$1"; }

# Appends "KIND seconds" for one ccx2qd run (by default the build's, writing plate).
run_ccx2qd() {
  local kind=$1 exe=${2:-$build/tools/ccx2qd} out=${3:-plate} start
  start=$(date +%s.%N)
  taskset -c "$cores" "$exe" -o "$out" plate.inp >/dev/null
  echo "$kind $(seconds_since "$start")" >>"$times"
}

# convert_old writing old/plate* anew (the same name: the same titles),
# before or after convert_new in turn; the bytes compared with plate* after
# the first round.
run_against() {
  local r=$1 f
  mkdir -p old
  rm -f old/plate old/plate.oqd old/plate.ids
  run_ccx2qd convert_old "$against" old/plate
  if [ "$r" -eq 1 ]; then
    for f in "" .ids .oqd; do
      cmp -s "old/plate$f" "plate$f" || { echo "ccx_vs_viewer: old/plate$f and plate$f differ" >&2; exit 1; }
    done
  fi
}

for r in $(seq "$rounds"); do
  rm -f plate plate.oqd plate.ids
  if [ -n "$against" ] && [ $((r % 2)) -eq 0 ]; then run_against "$r"; fi
  run_ccx2qd convert_new
  if [ -n "$against" ] && [ $((r % 2)) -eq 1 ]; then run_against "$r"; fi
  run_ccx2qd convert_replacing
  [ -n "$convert_only" ] && continue
  first_frame load_echo "$build/teldra" plate
  first_frame load_quiet "$build/teldra" --quiet plate
done

python3 - "$times" <<'EOF'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    f = line.split()
    runs.setdefault(f[0], []).append([float(x) for x in f[1:]])
med = {k: statistics.median(v[0] for v in vs) for k, vs in runs.items()}
for k, vs in runs.items():
    extra = ''
    if len(vs[0]) > 1:
        extra = ' (first frame drawn in %.0f ms)' % statistics.median(v[1] for v in vs)
    print('%-18s median %.3f s of %s%s' % (k, med[k], ' '.join('%.3f' % v[0] for v in vs), extra))
for c in ('convert_new', 'convert_replacing'):
    for l in ('load_echo', 'load_quiet'):
        if l in med:
            print('%s / %s = %.2f' % (c, l, med[c] / med[l]))
if 'convert_old' in med:
    print('convert_new / convert_old = %.3f' % (med['convert_new'] / med['convert_old']))
EOF
