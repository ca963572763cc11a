#!/usr/bin/env bash
# qdconvert converting a 1,000,000-cell solver result file against ParaView's
# pvbatch reading the same file and rendering it once at 320 x 320. The file
# is a plate of 1000 x 1000 quads with the point arrays displacement (3
# components) and stress (6), written by VTK's own writer as appended raw
# binary with zlib-compressed blocks. Both programs run pinned to the same
# cores in rounds that alternate them (hyperfine, RUNS runs each per round);
# pvbatch draws with Mesa's llvmpipe under a private Xvfb, coloured by the
# stress. Prints hyperfine's summary of each round, then both medians over
# all runs, their spread and the ratio.
#
# usage: bench/qdconvert_vs_pvbatch.sh [BUILD_DIR]   (RUNS=3, ROUNDS=3, CORES=0-5)
# Writes out/bench/qdconvert_vs_pvbatch-ROUND.json.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-3}
rounds=${ROUNDS:-3}
cores=${CORES:-0-5}
for exe in "$build/tools/qdconvert" "$build/bench/plate_vtu"; do
  [ -x "$exe" ] || { echo "bench: build $exe first" >&2; exit 2; }
done
for tool in pvbatch pvpython hyperfine; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done

out=$root/out/bench
mkdir -p "$out"
. "$root/scripts/xvfb.sh"
use_work_folder "" teldra-bench
pvbatch_display 160 259
cd "$work"
"$build/bench/plate_vtu" --results --nx 1000 --ny 1000 raw.vtu
pvpython "$root/bench/vtu_zlib.py" raw.vtu plate.vtu
rm raw.vtu
echo "bench: plate.vtu: 1000000 quads, $(du -h plate.vtu | cut -f1), zlib-compressed appended binary"
rm -f "$out"/qdconvert_vs_pvbatch-*.json
for round in $(seq "$rounds"); do
  hyperfine --warmup 1 --runs "$runs" --export-json "$out/qdconvert_vs_pvbatch-$round.json" \
    -n "qdconvert" "taskset -c $cores $build/tools/qdconvert plate.vtu -o plate" \
    -n "pvbatch" "env DISPLAY=$pv_display taskset -c $cores pvbatch $root/bench/pvbatch_render.py plate.vtu p.png stress"
done
python3 - "$out"/qdconvert_vs_pvbatch-*.json <<'SUMMARY'
import json, statistics, sys
times = {}
for name in sys.argv[1:]:
    for r in json.load(open(name))["results"]:
        times.setdefault(r["command"], []).extend(r["times"])
q, p = times["qdconvert"], times["pvbatch"]
print(f"bench: medians over {len(q)} runs each: qdconvert {statistics.median(q):.3f} s "
      f"({min(q):.3f} to {max(q):.3f}), pvbatch {statistics.median(p):.3f} s ({min(p):.3f} to {max(p):.3f}), "
      f"ratio {statistics.median(q) / statistics.median(p):.3f}")
SUMMARY
"$build/tools/qdconvert" plate.vtu -o plate | tail -1
cp p.png "$out/pvbatch-plate-stress.png"
