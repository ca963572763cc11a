#!/usr/bin/env bash
# Builds teldra and runs it on a bundled example model (default: plate).
#
# With a display the windows open for you (press Esc in the TELDRA window
# to end). Without one, qdrender draws the mesh view with its colour scale
# into a PNG (no X server needed), echoing what it reads the way the viewer
# does, and the script says where the picture is.
#
# Usage: scripts/run-example.sh [MODEL]     MODEL: plate or modal (examples/),
#        or ccx: the CalculiX deck examples/ccx/plate.inp, solved by ccx and
#        converted by ccx2qd first
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

model=${1:-plate}
calculix=0
if [ "$model" = ccx ]; then
  calculix=1
  model=plate
elif [ ! -f "examples/$model" ]; then
  echo "run-example: there is no example model examples/$model" >&2
  exit 2
fi

# The build's packages only (and CalculiX for ccx); scripts/test.sh installs the tests' too.
if [ "$calculix" = 1 ]; then
  scripts/setup.sh --build --solver
else
  scripts/setup.sh --build
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target teldra qdrender ccx2qd -j "$(nproc)"

out=out/example
rm -rf "$out"
mkdir -p "$out"
if [ "$calculix" = 1 ]; then
  # The whole path: deck -> ccx -> ccx2qd -> teldra.
  cp examples/ccx/* "$out/"
  (cd "$out" && OMP_NUM_THREADS=1 ccx -i plate >ccx.log 2>&1 || { cat ccx.log >&2; exit 1; }) || exit 1
  (cd "$out" && "$root/build/tools/ccx2qd" plate.inp) || exit 1
else
  cp "examples/$model" "$out/"
  for f in "examples/$model".*; do
    [ -e "$f" ] && cp "$f" "$out/"
  done
fi
cd "$out"
teldra="$root/build/teldra"

answer="$model"
[ "$model" = modal ] && answer=$'modal\n1'   # modal data asks for a mode

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "run-example: opening the windows of teldra on $out/$model."
  echo "run-example: press Esc in the TELDRA window to end; console questions are answered here."
  # The first answers come from here, the rest from your terminal.
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  exec 3<&0
  { printf '%s\n' "$answer"; exec cat <&3; } > "$fifo" &
  feeder=$!
  set +e
  "$teldra" < "$fifo"
  status=$?
  kill "$feeder" 2>/dev/null
  set -e
  rm -f "$fifo"
  echo "run-example: teldra ended with status $status"
  exit 0
fi

# --- no display: draw the picture with qdrender ------------------------------
mode=()
[ "$model" = modal ] && mode=(--mode 1)
echo "run-example: no display; drawing $model with qdrender"
set +e
"$root/build/tools/qdrender" "$model" "${mode[@]}" --echo -o "$model.png" > console.txt 2>&1
status=$?
set -e
if [ "$status" -ne 0 ]; then
  echo "run-example: qdrender ended with status $status; the console said:" >&2
  tail -n 20 console.txt >&2
  exit 1
fi
echo "run-example: picture: $out/$model.png (the mesh view with its colour scale)"
echo "run-example: console echo: $out/console.txt"
