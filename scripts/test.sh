#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Ends with CTest's summary and its exit status.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

build=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
# Sanitized unit tests, bounded fuzzing and a memcheck run of the real program first,
# so that the output still ends with the summary of the main test run.
robust=0
JOBS=$jobs MEMCHECK_BUILD=$build scripts/robustness.sh || robust=$?
if [ "$robust" -ne 0 ]; then
  echo "test: the robustness checks failed (see out/robustness/); the run fails after the tests below" >&2
fi
tests=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" || tests=$?
[ "$robust" -eq 0 ] && [ "$tests" -eq 0 ]
