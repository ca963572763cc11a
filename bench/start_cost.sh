#!/usr/bin/env bash
# What a program costs to start, this build against another (PEER_BUILD,
# e.g. main's), paired in alternated rounds on the same cores:
#  - version: teldra --version and qdconvert --version, from the start to
#    the end of the process (the dynamic loader's binding of every shared
#    object the program names is most of it), --runs N of each a round;
#  - small_inp: teldra on a 10 x 10 CPS8 CalculiX job, from its start to
#    the end of its first frame (private Xvfb, TELDRA_FRAME_LOG);
#  - vtu, msh: qdconvert on a 10 x 10 .vtu (qd2vtu's) and a one-quad Gmsh
#    4.1 mesh, --runs N of each a round (the front end's libraries loaded
#    on the way).
# Prints the medians and spreads, and for each build the shared objects
# each program loads at its start and the loader's relocations
# (LD_DEBUG=statistics).
#
#   PEER_BUILD=DIR bench/start_cost.sh [--rounds R] [--runs N] [--cores LIST] [--keep DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
peer=${PEER_BUILD:?PEER_BUILD names the build to compare with}
runs=20
bench_values="--runs N"
source "$here/scripts/xvfb.sh"
bench_options "$0" "$@"
for tool in Xvfb taskset python3; do
  command -v "$tool" >/dev/null || { echo "start_cost: $tool is missing" >&2; exit 1; }
done
for b in "$build" "$peer"; do
  for exe in "$b/teldra" "$b/tools/qdconvert" "$b/tools/qdgen"; do
    [ -x "$exe" ] || { echo "start_cost: $exe is missing; build first" >&2; exit 1; }
  done
done

use_work_folder "$keep" teldra-start-cost
start_xvfb 500 599 || { echo "start_cost: no Xvfb came up" >&2; exit 1; }
cd "$work"
[ -f small.inp ] || "$build/tools/qdgen" --nx 10 --ny 10 --ccx8 small >/dev/null
[ -f small.vtu ] || { "$build/tools/qdgen" --nx 10 --ny 10 quads >/dev/null && "$build/tools/qd2vtu" quads -o small >/dev/null; }
printf '%s\n' '$MeshFormat' '4.1 0 8' '$EndMeshFormat' '$Nodes' '1 4 1 4' '2 1 0 4' 1 2 3 4 '0 0 0' '1 0 0' '1 1 0' \
  '0 1 0' '$EndNodes' '$Elements' '1 1 1 1' '2 1 3 1' '1 1 2 3 4' '$EndElements' >one.msh
times="$work/times.txt"
: >"$times"

# Appends "KIND seconds" for each of $runs runs of a command, pinned to $cores.
run_versions() {
  local kind=$1
  shift
  python3 - "$kind" "$runs" "$cores" "$@" >>"$times" <<'PY'
import os, subprocess, sys, time
kind, runs, cores, command = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
cpus = set()
for part in cores.split(','):
    a, _, b = part.partition('-')
    cpus.update(range(int(a), int(b or a) + 1))
os.sched_setaffinity(0, cpus)
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    print(kind, '%.4f' % (time.perf_counter() - start))
PY
}

for r in $(seq "$rounds"); do
  # Alternate which build goes first.
  if [ $((r % 2)) -eq 1 ]; then order="new peer"; else order="peer new"; fi
  for who in $order; do
    b=$build
    [ "$who" = peer ] && b=$peer
    run_versions "${who}_teldra_version" "$b/teldra" --version
    run_versions "${who}_qdconvert_version" "$b/tools/qdconvert" --version
    first_frame "${who}_small_inp" "$b/teldra" small.inp
    run_versions "${who}_vtu" "$b/tools/qdconvert" small.vtu -o out_vtu
    run_versions "${who}_msh" "$b/tools/qdconvert" one.msh -o out_msh
  done
done

for who in new peer; do
  b=$build
  [ "$who" = peer ] && b=$peer
  for exe in teldra tools/qdconvert; do
    objects=$(LD_DEBUG=files "$b/$exe" --version 2>&1 >/dev/null | grep -c 'generating link map' || true)
    relocations=$(LD_DEBUG=statistics "$b/$exe" --version 2>&1 >/dev/null |
      sed -n 's/.*final number of relocations: *\([0-9]*\).*/\1/p' | head -n 1)
    echo "$who $(basename "$exe"): $objects shared objects loaded at start, $relocations relocations ($b)"
  done
done

python3 - "$times" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    kind, seconds = line.split()[:2]
    runs.setdefault(kind, []).append(float(seconds))
for what in ('teldra_version', 'qdconvert_version', 'small_inp', 'vtu', 'msh'):
    med = {}
    for who in ('new', 'peer'):
        v = sorted(runs[who + '_' + what])
        med[who] = statistics.median(v)
        q1, q3 = v[len(v) // 4], v[(3 * len(v)) // 4]
        print('%-5s %-17s median %.4f s, quartiles %.4f to %.4f, least %.4f, largest %.4f, %d runs' %
              (who, what, med[who], q1, q3, v[0], v[-1], len(v)))
    print('      %-17s new / peer = %.2f' % (what, med['new'] / med['peer']))
PY
