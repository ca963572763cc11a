#!/usr/bin/env bash
# The include rules of the source folders: each folder includes only itself
# and the folders below it (model, analysis, meshview, panel, lineplot, app), model/ and
# analysis/ include no GL header, the import layer (import/) builds on model/,
# its front ends (ccx/, vtk/, gmsh/, xdmf/) on import/ and model/, and only the
# format table (import/format_table.cpp) names the front ends, app/ alone of
# the viewer's folders uses the import layer (a solver's file opened directly),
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
  [app]="model import analysis meshview panel lineplot app"
)
for folder in model analysis meshview panel lineplot app; do
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r used; do
      [[ " ${allowed[$folder]} " == *" $used "* ]] || complain "$file includes from $used/, above $folder/"
    done < <(sed -n 's|^#include "\([a-z_]*\)/.*"|\1|p' "$file")
  done
done
# The import layer builds on model/; its front ends build on it and model/;
# the format table alone names the front ends; of the viewer's folders only app/ uses the layer.
for folder in import ccx vtk gmsh xdmf; do
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -e "$file" ] || continue
    allowed_here="model import $folder"
    [ "$file" = import/format_table.cpp ] && allowed_here="model import ccx vtk gmsh xdmf"
    while IFS= read -r used; do
      [[ " $allowed_here " == *" $used "* ]] || complain "$file includes from $used/ ($folder/ builds on $allowed_here only)"
    done < <(sed -n 's|^#include "\([a-z_]*\)/.*"|\1|p' "$file")
  done
done
for file in model/* analysis/* import/* ccx/* vtk/* gmsh/* xdmf/*; do
  [ -e "$file" ] || continue
  grep -qE '^#include <GL/' "$file" && complain "$file includes a GL header"
done
for file in meshview/render.h meshview/mesh_render_gl.cpp meshview/markers_gl.cpp meshview/projection_gl.cpp; do
  grep -qE '^#include <GL/(freeglut|glut)' "$file" && complain "$file includes the window toolkit"
  grep -q 'glut[A-Z]' "$file" && complain "$file calls the window toolkit"
done
exit $status
