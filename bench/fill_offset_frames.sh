#!/usr/bin/env bash
# Frame cost of two builds of qdrender on one generated model, paired: the
# same cores (taskset), the builds taking turns round by round. Each run
# draws the model tilted, once (--result stress-xx) and twelve times
# (--result all); the difference of the two over 11 is the cost of a frame,
# load and band set-up cancelling out.
#
#   bench/fill_offset_frames.sh OLD_BUILD NEW_BUILD [ROUNDS]
#
# NX, NY (default 1000 x 1000: 1,000,000 elements), SIZE (default 1024x1024),
# CORES (default 11-14) and LP_NUM_THREADS (default 2) set the run.
set -euo pipefail
old=$1/tools/qdrender new=$2/tools/qdrender rounds=${3:-5}
nx=${NX:-1000} ny=${NY:-1000} size=${SIZE:-1024x1024} cores=${CORES:-11-14}
export LP_NUM_THREADS=${LP_NUM_THREADS:-2} LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$2/tools/qdgen" --nx "$nx" --ny "$ny" "$dir/plate" >/dev/null
seconds() {  # BINARY RESULT: wall time of one run
  local t0 t1
  t0=$(date +%s%N)
  taskset -c "$cores" "$1" "$dir/plate" --rotate 30,20,0 --size "$size" --no-legend --result "$2" -o "$dir/p.png" >/dev/null
  t1=$(date +%s%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.3f", (b - a) / 1e9}'
}
declare -A times
for ((r = 1; r <= rounds; r++)); do
  for b in old new; do
    bin=$old; [ "$b" = new ] && bin=$new
    times[$b-one]+="$(seconds "$bin" stress-xx) "
    times[$b-all]+="$(seconds "$bin" all) "
  done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
spread() { tr ' ' '\n' | grep . | sort -g | awk 'NR==1{lo=$1} {hi=$1} END {print lo "-" hi}'; }
for b in old new; do
  one=$(median <<<"${times[$b-one]}") all=$(median <<<"${times[$b-all]}")
  printf '%s: one picture %s s (%s), twelve %s s (%s), a frame %.1f ms\n' "$b" "$one" "$(spread <<<"${times[$b-one]}")" \
    "$all" "$(spread <<<"${times[$b-all]}")" "$(awk -v a="$all" -v o="$one" 'BEGIN {print (a - o) * 1000 / 11}')"
done
