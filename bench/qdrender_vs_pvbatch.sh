#!/usr/bin/env bash
# File to PNG at 100,000 and 1,000,000 elements: qdrender against ParaView's
# pvbatch doing the same job (read, colour by the nodal strain xx, surface
# with edges, 320 x 320, PNG). Both draw with Mesa's llvmpipe on 2 threads,
# pinned to the same 2 cores. pvbatch on Debian draws through X, so it gets a
# private Xvfb; qdrender runs without DISPLAY. Each size runs in ROUNDS
# rounds of one hyperfine run of both programs (RUNS runs each), so the two
# alternate and a slow spell of the machine falls on both; the ratio is
# qdrender's median over all runs against pvbatch's.
#
# usage: bench/qdrender_vs_pvbatch.sh [BUILD_DIR]   (default build; RUNS=3, ROUNDS=1, CORES=2,3)
# Writes out/bench/qdrender_vs_pvbatch-SIZE-ROUND.json and prints hyperfine's
# summary of each round, then each size's medians and their ratio.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-3}
rounds=${ROUNDS:-1}
cores=${CORES:-2,3}
for tool in qdgen qdrender; do
  [ -x "$build/tools/$tool" ] || { echo "bench: build $tool first ($build/tools/$tool)" >&2; exit 2; }
done
[ -x "$build/bench/plate_vtu" ] || { echo "bench: build plate_vtu first" >&2; exit 2; }
command -v pvbatch >/dev/null || { echo "bench: pvbatch (Debian paraview, python3-paraview) is missing" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "bench: hyperfine is missing" >&2; exit 2; }

out=$root/out/bench
mkdir -p "$out"
. "$root/scripts/xvfb.sh"
use_work_folder "" teldra-bench
pvbatch_display 150 249
cd "$work"
for size in "100k 500 200" "1m 1000 1000"; do
  set -- $size
  name=plate$1
  "$build/tools/qdgen" --nx "$2" --ny "$3" "$name" >/dev/null
  "$build/bench/plate_vtu" --nx "$2" --ny "$3" "$name.vtu"
  echo "bench: $name: $(( $2 * $3 )) elements; $(du -h "$name.oqd" | cut -f1) post file, $(du -h "$name.vtu" | cut -f1) VTU"
  rm -f "$out"/qdrender_vs_pvbatch-"$1"*.json
  for round in $(seq "$rounds"); do
    hyperfine --warmup 1 --runs "$runs" --export-json "$out/qdrender_vs_pvbatch-$1-$round.json" \
      -n "qdrender $1" "env -u DISPLAY taskset -c $cores $build/tools/qdrender $name -o q.png" \
      -n "pvbatch $1" "env DISPLAY=$pv_display taskset -c $cores pvbatch $root/bench/pvbatch_render.py $name.vtu p.png"
  done
  python3 - "$1" "$out"/qdrender_vs_pvbatch-"$1"-*.json <<'SUMMARY'
import json, statistics, sys
times = {}
for name in sys.argv[2:]:
    for r in json.load(open(name))["results"]:
        times.setdefault(r["command"].split()[0], []).extend(r["times"])
q, p = statistics.median(times["qdrender"]), statistics.median(times["pvbatch"])
print(f"bench: {sys.argv[1]}: medians over {len(times['qdrender'])} runs each: qdrender {q:.3f} s, pvbatch {p:.3f} s, ratio {q / p:.3f}")
SUMMARY
  cp q.png "$out/qdrender-$1.png"
  cp p.png "$out/pvbatch-$1.png"
done
