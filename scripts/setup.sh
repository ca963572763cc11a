#!/usr/bin/env bash
# Installs the Debian packages that TELDRA needs, and only those that are
# missing; does nothing when everything is there.
#
# Usage: scripts/setup.sh           everything: building, the solver, the tests
#        scripts/setup.sh --build   only what configuring, building and running
#                                   the programs need (scripts/run-example.sh)
#        scripts/setup.sh --build --solver
#                                   that and CalculiX (run-example.sh ccx)
set -euo pipefail

# What `cmake -S . -B build` and the build need (the tests' libraries too:
# configuring looks for them), and what the programs need to run, also
# qdrender without a display.
build_packages=(
  g++ cmake make pkg-config
  freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri libx11-dev libpng-dev
  libgtest-dev libbenchmark-dev libfmt-dev x11-utils
  libegl-dev libegl-mesa0 libfreetype-dev fonts-dejavu-core
  libcairo2-dev libxml2-dev
  paraview-dev libgmsh-dev libhdf5-dev
)

# The solver whose jobs ccx2qd converts.
solver_packages=(
  calculix-ccx
)

# What the tests and benchmarks run besides the build and the solver
# (scripts/test.sh installs all three lists).
packages=(
  xvfb xauth xdotool imagemagick
  clang-14 libclang-rt-14-dev valgrind
  dpkg-dev file lintian man-db
  paraview python3-paraview openmpi-bin hyperfine time
  poppler-utils librsvg2-bin ghostscript libxml2-utils
  python3-dolfinx python3-numpy
  gmsh python3-gmsh getdp python3-meshio python3-h5py
)

wanted=("${build_packages[@]}" "${solver_packages[@]}" "${packages[@]}")
case "${1:-}" in
  "") ;;
  --build)
    wanted=("${build_packages[@]}")
    [ "${2:-}" = --solver ] && wanted+=("${solver_packages[@]}")
    ;;
  *)
    echo "setup: unknown option \"$1\" (--build, --build --solver or nothing)" >&2
    exit 2
    ;;
esac

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for p in "${wanted[@]}"; do
  installed "$p" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all needed packages are installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo -n)
  [ -t 0 ] && sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
