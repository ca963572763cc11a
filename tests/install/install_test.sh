#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks where everything lands,
# and runs the installed teldra on the installed example under a private
# Xvfb: the picture it saves shows the mesh, Esc ends it with status 0. With
# cpack at hand it also builds the Debian package and checks its contents and
# its dependencies, its manual pages and what lintian says of it (no error).
#
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/teldra-install-XXXXXX")
. "$source_dir/scripts/xvfb.sh"
xvfb_pid=
teldra_pid=
feeder_pid=
cleanup() {
  stop_started
  rm -rf "$work"
  return 0
}
trap cleanup EXIT
fail() { echo "install test: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install failed"; }
for f in bin/teldra bin/qdgen bin/qdrender bin/qdconvert share/teldra/README.md share/teldra/examples/plate \
  share/teldra/examples/plate.oqd share/teldra/examples/modal share/teldra/examples/modal.mod-3.oqd; do
  [ -e "$prefix/$f" ] || fail "missing after install: $f"
done
[ -x "$prefix/bin/teldra" ] || fail "bin/teldra is not executable"
# The front ends' modules, in the folder the installed programs look in.
modules=$(cd "$prefix" && ls -d lib/*/teldra 2>/dev/null | head -n 1)
[ -n "$modules" ] || fail "no folder of modules lib/ARCH/teldra after install"
for m in vtk gmsh xdmf; do
  [ -f "$prefix/$modules/$m.so" ] || fail "missing after install: $modules/$m.so"
done
# The installed qdconvert reads through them a .vtu that the installed qd2vtu
# writes, into the files the build's qdconvert makes of it.
mkdir -p "$work/vtu" && (
  cd "$work/vtu" && "$prefix/bin/qdgen" --nx 4 --ny 3 plate >/dev/null && "$prefix/bin/qd2vtu" plate -o p >/dev/null &&
    "$prefix/bin/qdconvert" p.vtu -o q >qdconvert.log 2>&1 && "$build/tools/qdconvert" p.vtu -o built >/dev/null
) || { cat "$work/vtu/qdconvert.log"; fail "the installed qdconvert could not read a .vtu"; }
cmp -s "$work/vtu/q.oqd" "$work/vtu/built.oqd" || fail "the installed qdconvert made of p.vtu another post file than the build's"
# A manual page for every program, compressed, found by man under the prefix.
for program in teldra qdgen ccx2qd qd2vtu qdrender qdconvert; do
  page=$prefix/share/man/man1/$program.1.gz
  [ -f "$page" ] || fail "missing after install: share/man/man1/$program.1.gz"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "the installed $program.1.gz renders with warnings: $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -M "$prefix/share/man" "$program" 2>/dev/null | grep -q "^NAME" ||
    fail "man -M PREFIX/share/man $program shows no page"
done
# Every picture the installed user guide shows is installed where it points.
pictures=$(grep -o '](docs/images/[^)]*)' "$prefix/share/teldra/README.md" | sed 's/^](//; s/)$//' | sort -u)
[ -n "$pictures" ] || fail "the installed README shows no pictures"
for f in $pictures; do
  [ -e "$prefix/share/teldra/$f" ] || fail "the README shows $f, which is not installed"
done

# --- the installed program on the installed example ---------------------------
start_xvfb 200 299 || fail "could not start Xvfb"
run=$work/run
mkdir -p "$run"
cp "$prefix/share/teldra/examples/plate" "$prefix/share/teldra/examples/plate.oqd" "$run/"
cd "$run" || fail "no work folder"
mkfifo answers
sleep 1000 >answers &
feeder_pid=$!
"$prefix/bin/teldra" <answers >console.txt 2>&1 &
teldra_pid=$!
exec 3>answers
printf 'plate\n' >&3

window=
for _ in $(seq 300); do
  window=$(xdotool search --name '^TELDRA$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$teldra_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || { tail -n 5 console.txt; fail "the installed teldra opened no TELDRA window"; }
grep -q 'principal strain for node: (  -1)' console.txt || fail "the console shows no echo of plate.oqd"
[ -f qdview.dat ] || fail "no qdview.dat in the working folder"
sleep 1
xdotool windowfocus --sync "$window" key y >/dev/null 2>&1 || fail "xdotool could not press y"
size=$((18 + 320 * 320 * 3))
for _ in $(seq 100); do
  [ -f Screen.tga ] && [ "$(stat -c %s Screen.tga)" -eq "$size" ] && break
  sleep 0.1
done
[ "$(stat -c %s Screen.tga 2>/dev/null)" = "$size" ] || fail "no 320 x 320 Screen.tga after y"
# The mesh covers a good part of the grey background.
coloured=$(od -An -v -tu1 -w3 -j18 Screen.tga | awk '!($1 == 128 && $2 == 128 && $3 == 128) { n++ } END { print n + 0 }')
[ "$coloured" -gt 5000 ] || fail "the saved picture shows no mesh ($coloured pixels off the background)"

xdotool windowfocus --sync "$window" key Escape >/dev/null 2>&1
wait_exit "$teldra_pid" 100
[ -n "$exit_code" ] && teldra_pid=
[ "$exit_code" = 0 ] || fail "the installed teldra ended with status '${exit_code:-still running}' after Esc"
exec 3>&-
kill "$feeder_pid" 2>/dev/null
feeder_pid=
kill "$xvfb_pid" 2>/dev/null
xvfb_pid=

# --- the Debian package ----------------------------------------------------------
if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { tail -n 20 "$work/cpack.log"; fail "cpack -G DEB failed"; }
  deb=$(ls "$work"/package/teldra_*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || fail "cpack made no .deb"
  contents=$(dpkg-deb -c "$deb")
  for f in ./usr/bin/teldra ./usr/bin/qdgen ./usr/bin/qdconvert ./usr/share/teldra/README.md ./usr/share/teldra/examples/plate \
    ./usr/$modules/vtk.so ./usr/$modules/gmsh.so ./usr/$modules/xdmf.so; do
    grep -q " $f\$" <<<"$contents" || fail "the package lacks $f"
  done
  for program in teldra qdgen ccx2qd qd2vtu qdrender qdconvert; do
    grep -q " ./usr/share/man/man1/$program.1.gz\$" <<<"$contents" || fail "the package lacks the page $program.1.gz"
  done
  # Compressed as Debian asks: gzip -9n, with no file name and no time inside.
  dpkg-deb -x "$deb" "$work/unpacked" || fail "dpkg-deb -x failed"
  for gz in "$work"/unpacked/usr/share/man/man1/*.gz "$work/unpacked/usr/share/doc/teldra/changelog.gz"; do
    header=$(od -An -tu1 -N10 "$gz" | tr -s ' ')
    # ID1 ID2 CM FLG MTIME(4) XFL OS: no FNAME flag, time 0, XFL 2 = best compression.
    [[ "$header" =~ ^\ 31\ 139\ 8\ 0\ 0\ 0\ 0\ 0\ 2\  ]] || fail "$(basename "$gz") is not gzip -9n (header$header)"
  done
  # The licence: DEP-5 with the Expat text, word for word the one of LICENSE.
  copyright=$work/unpacked/usr/share/doc/teldra/copyright
  grep -qx 'License: Expat' "$copyright" || fail "the package's copyright file names no Expat licence"
  grep -qx 'Copyright: 2027 The TELDRA developers' "$copyright" || fail "the copyright file names no copyright holder"
  licence_words() { sed -n '/^ *Permission is hereby granted/,$p' "$1" | sed 's/^ *\.\{0,1\}//' | tr -s ' \n' '  '; }
  [ "$(licence_words "$copyright")" = "$(licence_words "$source_dir/LICENSE")" ] ||
    fail "the licence text of the copyright file is not the one of LICENSE"
  command -v lintian >/dev/null || fail "lintian is missing (scripts/setup.sh installs it)"
  lintian "$deb" >"$work/lintian.log" 2>&1
  errors=$(grep -c '^E: ' "$work/lintian.log")
  [ "$errors" = 0 ] || { cat "$work/lintian.log"; fail "lintian finds $errors errors in the package"; }
  echo "install test: lintian: no errors, $(grep -c '^W: ' "$work/lintian.log") warnings"
  grep '^W: ' "$work/lintian.log"
  depends=$(dpkg-deb -f "$deb" Depends)
  # qdconvert reads VTK files through the VTK libraries of Debian's ParaView.
  for lib in libglut libglu libc6 libstdc++6 libcairo2 libxml2 paraview; do
    grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib (Depends: $depends)"
  done
  echo "install test: package $(basename "$deb"), Depends: $depends"
else
  echo "install test: cpack, dpkg-deb or dpkg-shlibdeps missing; the package was not checked"
fi
echo "install test: passed"
