#!/usr/bin/env bash
# Installs the Debian packages that building and testing TELDRA need, and
# only those that are missing; does nothing when everything is there.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri libx11-dev libpng-dev
  libgtest-dev libbenchmark-dev libfmt-dev
  xvfb xauth xdotool x11-utils imagemagick
  clang-14 libclang-rt-14-dev valgrind
  dpkg-dev file lintian man-db
  libegl-dev libegl-mesa0 libfreetype-dev fonts-dejavu-core
  calculix-ccx paraview python3-paraview openmpi-bin hyperfine time
)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for p in "${packages[@]}"; do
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
