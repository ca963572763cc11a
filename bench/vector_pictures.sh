#!/usr/bin/env bash
# qdrender's vector pictures against its PNG of the same view, at 100,000 and
# 1,000,000 elements (qdgen plates coloured by stress xx, 320 x 320 and the
# colour scale): the time of the whole run (reading the model included) and
# the size of the file. The formats run in alternated rounds, each round one
# run of every format in turn, all pinned to the same cores, so a slow spell
# of the machine falls on all of them; each is reported as the median over
# the rounds with the fastest and slowest run. Two views: the outlines of
# every element drawn (the default) and none (--edges off).
#
# usage: bench/vector_pictures.sh [BUILD_DIR]   (default build; ROUNDS=7, CORES=2,3)
# Writes out/bench/vector_pictures.txt (the table) and the pictures of the
# last round beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${ROUNDS:-7}
cores=${CORES:-2,3}
for tool in qdgen qdrender; do
  [ -x "$build/tools/$tool" ] || { echo "bench: build $tool first ($build/tools/$tool)" >&2; exit 2; }
done
out=$root/out/bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
# The PNG is drawn by Mesa's llvmpipe on 2 threads, as on a machine without a GPU.
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2
unset DISPLAY
cd "$work"
: > times.txt
for size in "100k 500 200" "1m 1000 1000"; do
  set -- $size
  "$build/tools/qdgen" --nx "$2" --ny "$3" "plate$1" >/dev/null
  for view in "outlines:" "no-outlines:--edges off"; do
    name=${view%%:*} options=${view#*:}
    for round in $(seq "$rounds"); do
      for format in png pdf svg eps; do
        file="plate$1-$name.$format"
        start=$(date +%s%N)
        # shellcheck disable=SC2086
        taskset -c "$cores" "$build/tools/qdrender" "plate$1" --result stress-xx $options -o "$file"
        end=$(date +%s%N)
        echo "$1 $name $format $(( (end - start) / 1000 )) $(stat -c %s "$file")" >> times.txt
      done
    done
    cp plate"$1-$name".* "$out/"
  done
  rm -f "plate$1" "plate$1.oqd"
done
python3 - times.txt <<'SUMMARY' | tee "$out/vector_pictures.txt"
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    size, view, fmt, us, nbytes = line.split()
    rows.setdefault((size, view), {}).setdefault(fmt, []).append((int(us) / 1e6, int(nbytes)))
print(f"{'plate':6} {'view':12} {'format':6} {'median s':>9} {'min s':>7} {'max s':>7} {'vs PNG':>7} {'size':>12}")
for (size, view), formats in rows.items():
    png = statistics.median(t for t, _ in formats["png"])
    for fmt, runs in formats.items():
        times = [t for t, _ in runs]
        med = statistics.median(times)
        print(f"{size:6} {view:12} {fmt:6} {med:9.3f} {min(times):7.3f} {max(times):7.3f} {med / png:7.2f} {runs[-1][1]:12,d}")
SUMMARY
