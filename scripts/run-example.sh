#!/usr/bin/env bash
# Builds teldra and runs it on a bundled example model (default: plate).
#
# With a display the windows open for you (press Esc in the TELDRA window
# to end). Without one the program runs under a private Xvfb: the script
# saves the mesh picture (the program's own Screen.tga, key "y") and a
# picture of the control panel, ends the program with Esc and says where
# the pictures are.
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

scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target teldra ccx2qd -j "$(nproc)"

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

# The ImageMagick of the Debian package, by its own path.
im() {
  local tool=$1
  shift
  for c in "/usr/bin/$tool-im6.q16" "/usr/bin/$tool"; do
    if [ -x "$c" ]; then
      "$c" "$@"
      return
    fi
  done
  echo "run-example: ImageMagick's $tool is not installed" >&2
  return 1
}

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

# --- no display: run under a private X server --------------------------------
xvfb_pid=
teldra_pid=
cleanup() {
  [ -n "$teldra_pid" ] && kill "$teldra_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

. "$root/scripts/xvfb.sh"
start_xvfb 90 199 || true
if [ -z "$xvfb_pid" ]; then
  echo "run-example: could not start Xvfb" >&2
  exit 1
fi
echo "run-example: no display; running teldra under Xvfb on $DISPLAY"

printf '%s\n' "$answer" > answers.txt
"$teldra" < answers.txt > console.txt 2>&1 &
teldra_pid=$!

find_window() {  # title -> window id, waiting up to 60 s
  local id
  for _ in $(seq 600); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    kill -0 "$teldra_pid" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}

if ! mesh=$(find_window "TELDRA"); then
  echo "run-example: the TELDRA window did not appear; the console said:" >&2
  tail -n 20 console.txt >&2
  exit 1
fi
panel=$(find_window "TELDRA Control Panel" || true)
sleep 1   # let both windows draw their first frames

xdotool windowfocus --sync "$mesh" key y
size=$((18 + 320 * 320 * 3))
for _ in $(seq 100); do
  [ -f Screen.tga ] && [ "$(stat -c %s Screen.tga)" -ge "$size" ] && break
  sleep 0.1
done
pictures=()
if [ -f Screen.tga ]; then
  sleep 0.2
  pictures+=("$out/Screen.tga")
  # The TGA says its rows run from the bottom; convert only honours that when asked.
  im convert Screen.tga -auto-orient Screen.png && pictures+=("$out/Screen.png")
else
  echo "run-example: the mesh window saved no Screen.tga" >&2
fi
if [ -n "$panel" ] && im import -window "$panel" panel.png; then
  pictures+=("$out/panel.png")
fi

xdotool windowfocus --sync "$mesh" key Escape
status=
for _ in $(seq 100); do
  if ! kill -0 "$teldra_pid" 2>/dev/null; then
    set +e
    wait "$teldra_pid"
    status=$?
    set -e
    teldra_pid=
    break
  fi
  sleep 0.1
done
if [ -z "$status" ]; then
  echo "run-example: teldra did not end on Esc; stopping it" >&2
  exit 1
fi

echo "run-example: teldra ended with status $status (Esc)"
echo "run-example: console transcript: $out/console.txt"
if [ ${#pictures[@]} -gt 0 ]; then
  echo "run-example: pictures: ${pictures[*]}"
fi
