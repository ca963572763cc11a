#!/usr/bin/env bash
# File to PNG at 100,000 and 1,000,000 elements: qdrender against ParaView's
# pvbatch doing the same job (read, colour by the nodal strain xx, surface
# with edges, 320 x 320, PNG), in one hyperfine run per size. Both draw with
# Mesa's llvmpipe on 2 threads, pinned to the same 2 cores. pvbatch on Debian
# draws through X, so it gets a private Xvfb; qdrender runs without DISPLAY.
#
# usage: bench/qdrender_vs_pvbatch.sh [BUILD_DIR]   (default build; RUNS=3, CORES=2,3)
# Writes out/bench/qdrender_vs_pvbatch-*.json and prints hyperfine's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-3}
cores=${CORES:-2,3}
for tool in qdgen qdrender; do
  [ -x "$build/tools/$tool" ] || { echo "bench: build $tool first ($build/tools/$tool)" >&2; exit 2; }
done
[ -x "$build/bench/plate_vtu" ] || { echo "bench: build plate_vtu first" >&2; exit 2; }
command -v pvbatch >/dev/null || { echo "bench: pvbatch (Debian paraview, python3-paraview) is missing" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "bench: hyperfine is missing" >&2; exit 2; }

out=$root/out/bench
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$out"

. "$root/scripts/xvfb.sh"
start_xvfb 150 249 || { echo "bench: could not start Xvfb for pvbatch" >&2; exit 1; }
pv_display=$DISPLAY
unset DISPLAY

export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2
cd "$work"
for size in "100k 500 200" "1m 1000 1000"; do
  set -- $size
  name=plate$1
  "$build/tools/qdgen" --nx "$2" --ny "$3" "$name" >/dev/null
  "$build/bench/plate_vtu" --nx "$2" --ny "$3" "$name.vtu"
  echo "bench: $name: $(( $2 * $3 )) elements; $(du -h "$name.oqd" | cut -f1) post file, $(du -h "$name.vtu" | cut -f1) VTU"
  hyperfine --warmup 1 --runs "$runs" --export-json "$out/qdrender_vs_pvbatch-$1.json" \
    -n "qdrender $1" "env -u DISPLAY taskset -c $cores $build/tools/qdrender $name -o q.png" \
    -n "pvbatch $1" "env DISPLAY=$pv_display taskset -c $cores pvbatch $root/bench/pvbatch_render.py $name.vtu p.png"
  cp q.png "$out/qdrender-$1.png"
  cp p.png "$out/pvbatch-$1.png"
done
