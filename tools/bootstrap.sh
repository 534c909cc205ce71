#!/usr/bin/env bash
# Installs what is missing (Debian), builds, then plays the game or runs the whole test suite.
#   bash tools/bootstrap.sh play     # build and start the game in a window
#   bash tools/bootstrap.sh test     # build and run every test
set -euo pipefail
mode=${1:-play}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

packages=(g++ cmake ninja-build pkg-config libsdl2-dev libfreetype-dev libpng-dev libgtest-dev
          fonts-unifont fonts-dejavu-core xfonts-wqy fonts-arphic-ukai fonts-wqy-zenhei)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi

werror=OFF
[ "$mode" = test ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBW_WERROR=$werror
cmake --build "$build" -j"$(nproc)"

case "$mode" in
  play) exec "$build/bramblewick" "${@:2}" ;;
  test) cd "$build" && ctest --output-on-failure -j"$(nproc)" ;;
  *) echo "usage: bash tools/bootstrap.sh play|test" >&2; exit 2 ;;
esac
