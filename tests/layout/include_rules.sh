#!/usr/bin/env bash
# The include rules of the source folders: each folder includes only itself
# and the folders below it (model, analysis, meshview, panel, lineplot, app), model/ and
# analysis/ include no GL header, ccx/ builds on model/ and the tools' writers,
# and the mesh drawing that another program may call with only a GL context
# includes no window-toolkit header.
#
# Usage: include_rules.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 1
status=0
complain() { echo "include rules: $*"; status=1; }

declare -A allowed=(
  [model]="model"
  [analysis]="model analysis"
  [meshview]="model analysis meshview"
  [panel]="model analysis meshview panel"
  [lineplot]="model analysis meshview panel lineplot"
  [app]="model analysis meshview panel lineplot app"
)
for folder in model analysis meshview panel lineplot app; do
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r used; do
      [[ " ${allowed[$folder]} " == *" $used "* ]] || complain "$file includes from $used/, above $folder/"
    done < <(sed -n 's|^#include "\([a-z_]*\)/.*"|\1|p' "$file")
  done
done
# The CalculiX import sits beside the tools: it builds on model/ and on the
# tools' writers of the viewer's files, and no viewer folder includes it.
for file in ccx/*.h ccx/*.cpp; do
  [ -e "$file" ] || continue
  while IFS= read -r used; do
    case "$used" in
      model/*|ccx/*|tools/qd_writer.h|tools/qdgen.h) ;;
      *) complain "$file includes $used (ccx/ builds on model/ and the tools' writers only)" ;;
    esac
  done < <(sed -n 's|^#include "\([a-z_]*/[^"]*\)"|\1|p' "$file")
done
# The Gmsh and XDMF front ends build on the import layer and model/ only.
for file in gmsh/*.h gmsh/*.cpp xdmf/*.h xdmf/*.cpp; do
  [ -e "$file" ] || continue
  own=${file%%/*}
  while IFS= read -r used; do
    case "$used" in
      model|import|"$own") ;;
      *) complain "$file includes from $used/ (the front ends build on import/ and model/ only)" ;;
    esac
  done < <(sed -n 's|^#include "\([a-z_]*\)/.*"|\1|p' "$file")
done
for file in model/* analysis/* ccx/*; do
  grep -qE '^#include <GL/' "$file" && complain "$file includes a GL header"
done
for file in meshview/render.h meshview/mesh_render_gl.cpp meshview/markers_gl.cpp meshview/projection_gl.cpp; do
  grep -qE '^#include <GL/(freeglut|glut)' "$file" && complain "$file includes the window toolkit"
  grep -q 'glut[A-Z]' "$file" && complain "$file calls the window toolkit"
done
exit $status
