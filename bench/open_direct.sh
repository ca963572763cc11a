#!/usr/bin/env bash
# Solvers' files opened directly, against their peers, paired in alternated
# rounds on the same cores:
#  - the generator's 1000 x 1000 CPS8 CalculiX job (the conversion
#    benchmark's): teldra plate.inp from its start to the end of its first
#    frame against ccx2qd converting it (its old outputs removed first);
#  - a 1,000,000-cell .vtu written by VTK (appended binary, zlib; bench/
#    big_vtu.py): teldra big.vtu to its first frame against ParaView's
#    pvbatch reading it and rendering it once at 320 x 320 (bench/
#    pvbatch_render.py), from its start to its end.
# teldra runs under a private Xvfb (TELDRA_FRAME_LOG: glFinish, then the time).
# Prints the medians, every run and the ratios.
# PEER_BUILD=DIR (a build of another branch, e.g. main) adds its teldra
# plate.inp to every round, as peer_inp; INP_ONLY=1 leaves out the .vtu pair.
#
#   bench/open_direct.sh [--rounds R] [--cores LIST] [--keep DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
source "$here/scripts/xvfb.sh"
bench_options "$0" "$@"
for tool in Xvfb taskset python3 pvbatch; do
  command -v "$tool" >/dev/null || { echo "open_direct: $tool is missing" >&2; exit 1; }
done
for exe in "$build/tools/qdgen" "$build/tools/ccx2qd" "$build/tools/qd2vtu" "$build/teldra"; do
  [ -x "$exe" ] || { echo "open_direct: $exe is missing; build first (cmake --build $build)" >&2; exit 1; }
done

use_work_folder "$keep" teldra-open-direct
start_xvfb 500 599 || { echo "open_direct: no Xvfb came up" >&2; exit 1; }
cd "$work"
[ -f plate.inp ] && [ -f plate.frd ] ||
  "$build/tools/qdgen" --nx 1000 --ny 1000 --materials 2 --ccx8 plate >/dev/null
if [ -z "${INP_ONLY:-}" ] && [ ! -f big.vtu ]; then
  "$build/tools/qdgen" --nx 1000 --ny 1000 quads >/dev/null
  "$build/tools/qd2vtu" quads -o quads >/dev/null
  /usr/bin/python3 "$here/bench/big_vtu.py" quads.vtu big.vtu
  rm -f quads quads.oqd quads.vtu
fi
times="$work/times.txt"
: >"$times"

seconds_since() { python3 -c "import sys, time; print('%.3f' % (time.time() - float(sys.argv[1])))" "$1"; }

# Appends "KIND seconds" for one run of a command to its end.
run_whole() {
  local kind=$1 start
  shift
  start=$(date +%s.%N)
  taskset -c "$cores" "$@" >/dev/null 2>&1
  echo "$kind $(seconds_since "$start")" >>"$times"
}

for r in $(seq "$rounds"); do
  rm -f plate plate.oqd plate.ids
  run_whole ccx2qd "$build/tools/ccx2qd" plate.inp
  first_frame teldra_inp "$build/teldra" plate.inp
  [ -z "${PEER_BUILD:-}" ] || first_frame peer_inp "$PEER_BUILD/teldra" plate.inp
  [ -n "${INP_ONLY:-}" ] && continue
  run_whole pvbatch pvbatch "$here/bench/pvbatch_render.py" big.vtu pvbatch.png strain 0
  first_frame teldra_vtu "$build/teldra" big.vtu
done
[ -n "${INP_ONLY:-}" ] || [ -s pvbatch.png ] || { echo "open_direct: pvbatch wrote no picture" >&2; exit 1; }

python3 - "$times" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    kind, seconds = line.split()[:2]
    runs.setdefault(kind, []).append(float(seconds))
med = {k: statistics.median(v) for k, v in runs.items()}
for k, v in runs.items():
    print('%-11s median %.3f s of %s' % (k, med[k], ' '.join('%.3f' % x for x in v)))
print('teldra plate.inp / ccx2qd plate.inp = %.2f (at most 1)' % (med['teldra_inp'] / med['ccx2qd']))
if 'peer_inp' in med:
    print('teldra plate.inp / peer build = %.2f' % (med['teldra_inp'] / med['peer_inp']))
if 'pvbatch' in med:
    print('teldra big.vtu / pvbatch big.vtu = %.2f (at most 0.5)' % (med['teldra_vtu'] / med['pvbatch']))
PY
