#!/usr/bin/env bash
# Robustness checks of TELDRA, in four steps:
#   1. the unit tests built with AddressSanitizer and UBSan (build-asan);
#   2. every fuzz target for FUZZ_SECONDS (default 60) on a copy of its seed
#      corpus (build-fuzz, clang-14 with libFuzzer);
#   3. the real program on the bundled example under valgrind memcheck in a
#      private Xvfb: load, a line and its plot, a few keys, a capture, a
#      reload of the same model, Esc. Errors whose innermost frames are in
#      our code fail the step; the noise of Mesa and the X libraries does not;
#   4. the soak test (200 reloads of two models) on the program built with
#      AddressSanitizer and LeakSanitizer (build-asan): no error, no leak of ours.
# Every step runs even when an earlier one failed; the summary at the end
# names each step's outcome and the script exits 1 when any failed.
#
# Assumes scripts/setup.sh has run. Logs and fuzz findings go to out/robustness/.
# Environment: FUZZ_SECONDS (per target), FUZZ_SEED (libFuzzer's seed, default 1), JOBS (build jobs, default 2), MEMCHECK_BUILD
# (an ordinary build folder to reuse for the memcheck run, default build-memcheck),
# STEPS (any of "asan fuzz memcheck soak", default all four).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

fuzz_seconds=${FUZZ_SECONDS:-60}
# A fixed seed makes a run repeatable: the same commit explores the same inputs.
fuzz_seed=${FUZZ_SEED:-1}
jobs=${JOBS:-2}
steps=${STEPS:-asan fuzz memcheck soak}
# The memcheck run needs an ordinary build of teldra: MEMCHECK_BUILD names one to reuse.
memcheck_build=$(cd "$root" && mkdir -p "${MEMCHECK_BUILD:-build-memcheck}" && cd "${MEMCHECK_BUILD:-build-memcheck}" && pwd)
out=$root/out/robustness
rm -rf "$out"
mkdir -p "$out"

say() { echo "robustness: $*"; }
wants() { [[ " $steps " == *" $1 "* ]]; }

# --- what the steps need -----------------------------------------------------
missing=()
if wants fuzz; then
  command -v clang++-14 >/dev/null 2>&1 || missing+=("clang++-14 (package clang-14)")
  compgen -G "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null ||
    missing+=("the libFuzzer runtime (package libclang-rt-14-dev)")
fi
if wants memcheck || wants soak; then
  command -v valgrind >/dev/null 2>&1 || missing+=("valgrind (package valgrind)")
  command -v Xvfb >/dev/null 2>&1 || missing+=("Xvfb (package xvfb)")
  command -v xdotool >/dev/null 2>&1 || missing+=("xdotool (package xdotool)")
fi
if [ ${#missing[@]} -gt 0 ]; then
  say "missing: ${missing[*]}"
  say "scripts/setup.sh installs them"
  exit 1
fi

declare -A result
started=$SECONDS

# --- 1. unit tests under AddressSanitizer and UBSan -------------------------
run_asan() {
  say "building the unit tests and the import tests (with the programs they run) with AddressSanitizer and UBSan in build-asan"
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELDRA_SANITIZE=ON >"$out/asan-configure.log" 2>&1 &&
    cmake --build build-asan --target unit_model unit_analysis unit_meshview unit_panel unit_lineplot unit_app import_tests -j "$jobs" \
      >"$out/asan-build.log" 2>&1 || {
    tail -n 30 "$out/asan-build.log" 2>/dev/null || tail -n 30 "$out/asan-configure.log"
    return 1
  }
  say "running the sanitized unit tests"
  # Only the unit programs are built here; the tests of the others show as NOT_BUILT,
  # and the install test and the manual pages' test need the programs.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan -E '_NOT_BUILT$|^Install\.|^ManPages\.' --output-on-failure -j "$jobs" --timeout 300 \
      >"$out/asan-ctest.log" 2>&1
  local rc=$?
  sed -n '/tests passed/,$p' "$out/asan-ctest.log" | sed '/^$/d; s/^/  /'
  [ $rc -eq 0 ] || say "  failures: see $out/asan-ctest.log"
  return $rc
}

# --- 2. fuzz targets ------------------------------------------------------------
fuzz_targets=(input_reader post_reader reload view_file file_names ccx_deck ccx_frd ccx_frd_binary xdmf gmsh_wire)
run_fuzz() {
  say "building the fuzz targets with clang-14 in build-fuzz"
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELDRA_FUZZ=ON \
    >"$out/fuzz-configure.log" 2>&1 &&
    cmake --build build-fuzz --target fuzz_targets -j "$jobs" >"$out/fuzz-build.log" 2>&1 || {
    tail -n 30 "$out/fuzz-build.log" 2>/dev/null || tail -n 30 "$out/fuzz-configure.log"
    return 1
  }
  local failed=0 t
  # The targets write their files under TMPDIR; a target that aborts leaves
  # its folder behind, so all of them live in one folder removed afterwards.
  local scratch
  scratch=$(mktemp -d /dev/shm/teldra-robustness-XXXXXX 2>/dev/null || mktemp -d)
  for t in "${fuzz_targets[@]}"; do
    local corpus=$out/corpus-$t
    cp -r "fuzz/corpus/$t" "$corpus"
    local log=$out/fuzz-$t.log
    say "fuzzing $t for ${fuzz_seconds}s on $(ls "$corpus" | wc -l) seeds"
    # Standard output (the readers' echo) is closed; every report goes to the log.
    TMPDIR=$scratch ASAN_OPTIONS=detect_leaks=1 timeout $((fuzz_seconds + 120)) "build-fuzz/fuzz/fuzz_$t" \
      -seed="$fuzz_seed" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=1 \
      -print_final_stats=1 -artifact_prefix="$out/finding-$t-" "$corpus" >"$log" 2>&1
    local rc=$?
    local runs secs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
    if [ $rc -eq 0 ]; then
      say "  $t: ${runs:-?} executions in ${secs:-?}s, corpus now $(ls "$corpus" | wc -l) files, no findings"
    else
      failed=1
      say "  $t: FINDING (exit $rc) after ${runs:-?} executions; log $log"
      grep -E "ERROR|broken promise|runtime error|SUMMARY" "$log" | head -n 8 | sed 's/^/    /'
      local a
      for a in "$out/finding-$t-"*; do
        [ -e "$a" ] && say "  reproduce: build-fuzz/fuzz/fuzz_$t $a"
      done
    fi
  done
  rm -rf "$scratch"
  return $failed
}

# --- 3. the real program under valgrind memcheck ---------------------------
xvfb_pid=
teldra_pid=
feeder_pid=
. "$root/scripts/xvfb.sh"
trap stop_started EXIT

# Waits (up to $2 tenths of a second) until the console holds $1 at least $3 times.
wait_console() {
  local text=$1 tries=$2 times=${3:-1}
  for _ in $(seq "$tries"); do
    [ "$(grep -cF -- "$text" console.txt 2>/dev/null)" -ge "$times" ] && return 0
    kill -0 "$teldra_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

find_window() {
  local id
  for _ in $(seq 1800); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$teldra_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

press() {  # window, keys...; valgrind makes every frame slow, so each key gets time
  local w=$1 k
  shift
  for k in "$@"; do
    xdotool windowfocus --sync "$w" key "$k" >/dev/null 2>&1 || return 1
    sleep 1.5
  done
}

wait_capture() {  # size of a full 320 x 320 capture
  local size=$((18 + 320 * 320 * 3))
  for _ in $(seq 600); do
    [ -f Screen.tga ] && [ "$(stat -c %s Screen.tga)" -eq "$size" ] && return 0
    sleep 0.1
  done
  return 1
}

run_memcheck() {
  say "building teldra for memcheck in $memcheck_build"
  cmake -S . -B "$memcheck_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$out/memcheck-configure.log" 2>&1 &&
    cmake --build "$memcheck_build" --target teldra -j "$jobs" >"$out/memcheck-build.log" 2>&1 || {
    tail -n 30 "$out/memcheck-build.log" 2>/dev/null || tail -n 30 "$out/memcheck-configure.log"
    return 1
  }
  start_xvfb 110 199 || { say "could not start Xvfb"; return 1; }
  local work=$out/memcheck
  mkdir -p "$work"
  cp examples/plate examples/plate.oqd "$work/"
  (
    cd "$work" || exit 1
    # A subshell keeps no EXIT trap of its parent: stop what this one starts.
    trap '[ -n "$feeder_pid" ] && kill "$feeder_pid" 2>/dev/null; [ -n "$teldra_pid" ] && kill "$teldra_pid" 2>/dev/null' EXIT
    mkfifo answers
    # The feeder holds the pipe open, so the program only sees what is sent.
    sleep 100000 >answers &
    feeder_pid=$!
    LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=0 valgrind --tool=memcheck --error-limit=no --num-callers=40 \
      --fullpath-after= --track-origins=no --leak-check=no --log-file=memcheck.log \
      "$memcheck_build/teldra" <answers >console.txt 2>&1 &
    teldra_pid=$!
    exec 3>answers
    printf 'plate\n' >&3
    local status=0 mesh
    if ! mesh=$(find_window "TELDRA"); then
      say "the TELDRA window did not appear under valgrind; console:"
      tail -n 5 console.txt
      exit 1
    fi
    find_window "TELDRA Control Panel" >/dev/null
    sleep 3
    # A line: L and two clicks on the mesh of the start-up view, its plot saved
    # from the TELDRA Line window, which then follows the keys below.
    press "$mesh" L
    xdotool mousemove --window "$mesh" 110 160 click 1 >/dev/null 2>&1
    sleep 2
    xdotool mousemove --window "$mesh" 210 170 click 1 >/dev/null 2>&1
    wait_console "Line.csv: 200 points" 600 || { say "no Line.csv after L and two clicks"; status=1; }
    local plot
    if plot=$(find_window "TELDRA Line"); then
      press "$plot" y
      wait_console "Line.png saved" 600 || { say "no Line.png after y in the TELDRA Line window"; status=1; }
    else
      say "no TELDRA Line window"
      status=1
    fi
    # Stress colours, amplification, both shapes, markers, axes, a re-read
    # of qdview.dat, orthographic view, an arrow key and a capture.
    press "$mesh" exclam period period b d f x h p Left o y || status=1
    wait_capture || { say "no Screen.tga after y"; status=1; }
    # The console prompts for a node and an element number.
    press "$mesh" n
    wait_console "What is the desired node number?" 300 || { say "no node prompt after n"; status=1; }
    printf '5\n' >&3
    press "$mesh" e
    wait_console "What is the desired element number?" 300 || { say "no element prompt after e"; status=1; }
    printf '7\n' >&3
    sleep 2
    # Reload the same model through the console, then draw and capture again.
    rm -f Screen.tga
    press "$mesh" g
    wait_console "What is the name of the input file" 600 2 || { say "no prompt after g"; status=1; }
    printf 'plate\n' >&3
    wait_console "principal strain for node: (  -1)" 1200 2 || { say "the reload did not finish"; status=1; }
    sleep 3
    press "$mesh" 2 w y || status=1
    wait_capture || { say "no Screen.tga after the reload"; status=1; }
    press "$mesh" Escape
    wait_exit "$teldra_pid" 600
    local code=$exit_code
    exec 3>&-
    kill "$feeder_pid" 2>/dev/null
    feeder_pid=
    if [ -z "$code" ]; then
      say "teldra did not end on Esc"
      kill "$teldra_pid" 2>/dev/null
      exit 1
    fi
    teldra_pid=
    [ "$code" -eq 0 ] || { say "teldra ended with status $code, not 0"; status=1; }
    exit $status
  )
  local run=$?
  kill "$xvfb_pid" 2>/dev/null
  xvfb_pid=
  local log=$work/memcheck.log
  [ -f "$log" ] || { say "valgrind wrote no log"; return 1; }
  # An error is ours when one of its two innermost frames is in our sources
  # (our code made the access, or handed the bad pointer or size straight to
  # the library call that made it).
  awk -v src="$root/" -v report="$out/memcheck-ours.txt" '
    function flush() {
      if (kind != "" && ours) { n++; print block >> report; print "" >> report }
      if (kind != "") total++
      kind = ""; ours = 0; frames = 0; block = ""
    }
    /^==[0-9]+== *$/ { flush(); next }
    {
      line = $0; sub(/^==[0-9]+== /, "", line)
      if (kind == "" && line ~ /^(Invalid (read|write|free)|Mismatched free|Conditional jump|Use of uninitialised|Syscall param|Source and destination overlap|Argument .* of function)/) kind = line
      if (kind != "") {
        block = block line "\n"
        if (line ~ /^ *(at|by) 0x/) { frames++; if (frames <= 2 && index(line, src) > 0) ours = 1 }
      }
    }
    END { flush(); printf "%d %d\n", total + 0, n + 0 }
  ' "$log" >"$out/memcheck-count.txt"
  local total ours
  read -r total ours <"$out/memcheck-count.txt"
  local summary
  summary=$(grep -E "ERROR SUMMARY" "$log" | tail -n 1 | sed 's/^==[0-9]*== //')
  say "  valgrind: $summary; errors in our code: $ours (library noise: $((total - ours)))"
  say "  console: $work/console.txt, valgrind log: $log"
  if [ "$ours" -gt 0 ]; then
    say "  errors in our code (also in $out/memcheck-ours.txt):"
    head -n 60 "$out/memcheck-ours.txt" | sed 's/^/    /'
    return 1
  fi
  return $run
}

# --- 4. the soak test on the sanitized program -----------------------------------
run_soak() {
  say "building teldra with AddressSanitizer in build-asan, and the end-to-end tests in $memcheck_build"
  { cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELDRA_SANITIZE=ON &&
    cmake --build build-asan --target teldra -j "$jobs" &&
    cmake -S . -B "$memcheck_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
    cmake --build "$memcheck_build" --target e2e_tests -j "$jobs"; } >"$out/soak-build.log" 2>&1 || {
    tail -n 30 "$out/soak-build.log"
    return 1
  }
  say "200 reloads of two models in one run of the sanitized program"
  TELDRA_E2E_BINARY=$root/build-asan/teldra ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    timeout 600 "$memcheck_build/tests/e2e/e2e_tests" --gtest_filter='Soak.*' >"$out/soak.log" 2>&1
  local rc=$?
  grep -E "^\[ +(OK|FAILED) +\]" "$out/soak.log" | sed 's/^/  /'
  [ $rc -eq 0 ] || { say "  see $out/soak.log"; grep -E "leaks of ours|Failure" -A4 "$out/soak.log" | head -n 20 | sed 's/^/    /'; }
  return $rc
}

for step in asan fuzz memcheck soak; do
  wants "$step" || continue
  t0=$SECONDS
  if "run_$step"; then result[$step]="passed"; else result[$step]="FAILED"; fi
  result[$step]="${result[$step]} ($((SECONDS - t0))s)"
done

say "summary after $((SECONDS - started))s:"
status=0
for step in asan fuzz memcheck soak; do
  wants "$step" || continue
  say "  $step: ${result[$step]}"
  [[ ${result[$step]} == passed* ]] || status=1
done
exit $status
