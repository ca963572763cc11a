#!/usr/bin/env bash
# Values along a line of a 1,000,000-element plate, from the files to a CSV:
# qdrender --line --csv against ParaView's pvbatch doing the same (read the
# mesh, Plot Over Line with 200 evenly spaced points, write a CSV), in one
# hyperfine run, both pinned to the same cores. Neither draws anything, so
# neither needs a display. qdrender writes all twelve components; the VTU of
# plate_vtu carries the one ParaView reads and samples.
#
# usage: bench/line_vs_pvbatch.sh [BUILD_DIR]   (default build; RUNS=3, CORES=2,3)
# Writes out/bench/line_vs_pvbatch.json and prints hyperfine's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-3}
cores=${CORES:-2,3}
for tool in tools/qdgen tools/qdrender bench/plate_vtu; do
  [ -x "$build/$tool" ] || { echo "bench: build $tool first ($build/$tool)" >&2; exit 2; }
done
command -v pvbatch >/dev/null || { echo "bench: pvbatch (Debian paraview, python3-paraview) is missing" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "bench: hyperfine is missing" >&2; exit 2; }

out=$root/out/bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
cd "$work"
"$build/tools/qdgen" --nx 1000 --ny 1000 plate >/dev/null
"$build/bench/plate_vtu" --nx 1000 --ny 1000 plate.vtu
line=0.01,0.01,9.99,4.99  # corner to corner of the 10 x 5 plate, on the undeformed mesh in both
echo "bench: 1,000,000 elements; $(du -h plate.oqd | cut -f1) post file, $(du -h plate.vtu | cut -f1) VTU; line $line"
hyperfine --warmup 1 --runs "$runs" --export-json "$out/line_vs_pvbatch.json" \
  -n "qdrender --line" "env -u DISPLAY taskset -c $cores $build/tools/qdrender plate --before --line $line --csv q.csv" \
  -n "pvbatch PlotOverLine" "env -u DISPLAY taskset -c $cores pvbatch $root/bench/pvbatch_line.py plate.vtu $line 200 p.csv"
echo "bench: qdrender $(($(wc -l <q.csv) - 1)) rows, pvbatch $(($(wc -l <p.csv) - 1)) rows"
