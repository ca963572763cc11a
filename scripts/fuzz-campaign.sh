#!/usr/bin/env bash
# A long fuzz campaign, run by hand (CI fuzzes each target for a minute in
# scripts/robustness.sh). Every target runs WORKERS processes side by side,
# each for RUNS executions, on its own copy of the seed corpus; the summary
# gives executions, time and findings per target.
#
#   scripts/fuzz-campaign.sh                   # 10,000,000 executions per target
#   RUNS=1000000 WORKERS=2 TARGETS="ccx_frd" scripts/fuzz-campaign.sh
#
# Assumes scripts/setup.sh has run. Corpora, logs and findings go to out/campaign/.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

workers=${WORKERS:-2}
runs=${RUNS:-5000000}
targets=${TARGETS:-input_reader post_reader reload view_file file_names ccx_deck ccx_frd ccx_frd_binary}
out=$root/out/campaign
rm -rf "$out"
mkdir -p "$out"

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELDRA_FUZZ=ON \
  >"$out/configure.log" 2>&1 &&
  cmake --build build-fuzz --target fuzz_targets -j "$(nproc)" >"$out/build.log" 2>&1 || {
  tail -n 30 "$out/build.log"
  exit 1
}

scratch=$(mktemp -d /dev/shm/teldra-campaign-XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for t in $targets; do
  for w in $(seq "$workers"); do
    corpus=$out/corpus-$t-$w
    cp -r "fuzz/corpus/$t" "$corpus"
    TMPDIR=$scratch ASAN_OPTIONS=detect_leaks=1 "build-fuzz/fuzz/fuzz_$t" -seed="$w" -runs="$runs" -timeout=10 \
      -rss_limit_mb=2048 -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$out/finding-$t-$w-" "$corpus" \
      >"$out/fuzz-$t-$w.log" 2>&1 &
  done
done
wait

status=0
for t in $targets; do
  total=0 secs=0 found=0
  for w in $(seq "$workers"); do
    log=$out/fuzz-$t-$w.log
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    s=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
    total=$((total + ${n:-0}))
    [ "${s:-0}" -gt "$secs" ] && secs=${s:-0}
    grep -q "^Done [0-9]* runs" "$log" || found=$((found + 1))
  done
  echo "campaign: $t: $total executions by $workers workers in ${secs}s ($((total / (secs > 0 ? secs : 1))) a second), findings: $found"
  [ "$found" -eq 0 ] || status=1
done
ls "$out"/finding-* 2>/dev/null | sed 's/^/campaign: finding /'
exit $status
