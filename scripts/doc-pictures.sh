#!/usr/bin/env bash
# Redraws the user guide's pictures of the mesh view with qdrender, from the
# bundled plate example, into docs/images/ (no display needed).
#
# Usage: scripts/doc-pictures.sh [BUILD_DIR]    (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
qdrender=$(cd "${1:-$root/build}" && pwd)/tools/qdrender
[ -x "$qdrender" ] || { echo "doc-pictures: build qdrender first ($qdrender)" >&2; exit 2; }
images=$root/docs/images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/examples/plate" "$root/examples/plate.oqd" "$work/"
cd "$work"
"$qdrender" plate --result stress-xx -o "$images/guide-stress-xx.png"
"$qdrender" plate --both --amplify 3 --result disp-y -o "$images/guide-both-amplified.png"
"$qdrender" plate --both --material 1 -o "$images/guide-material.png"
"$qdrender" plate --disp --forces --axes --result stress-xx -o "$images/guide-markers.png"
"$qdrender" plate --result stress-xx --line 5,-0.5,5,5.5 -o "$images/guide-line.png" --csv line.csv \
  --plot "$images/guide-line-plot.png"
echo "doc-pictures: wrote $images/guide-*.png"
