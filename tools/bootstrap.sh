#!/usr/bin/env bash
# Installs what is missing (Debian), builds, then plays the game, runs the whole test suite, or
# builds and serves the browser version.
#   bash tools/bootstrap.sh play          # build and start the game in a window
#   bash tools/bootstrap.sh test          # build and run every test
#   bash tools/bootstrap.sh web [PORT]    # build the browser version into build-web/ and serve it (port 8613)
set -euo pipefail
mode=${1:-play}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
case "$mode" in
  play|test|web) ;;
  *) echo "usage: bash tools/bootstrap.sh play|test|web [PORT]" >&2; exit 2 ;;
esac

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
updated=0
# Installs the packages of the list that are missing; false when apt-get fails.
install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  if [ $updated -eq 0 ]; then $sudo_cmd apt-get update -qq || return 1; updated=1; fi
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
}

install_missing g++ cmake ninja-build pkg-config libsdl2-dev libfreetype-dev libpng-dev libgtest-dev \
                fonts-unifont fonts-dejavu-core xfonts-wqy fonts-arphic-ukai fonts-wqy-zenhei
# The browser build: Debian's Emscripten (it needs node-acorn), and Chromium for its test.
case "$mode" in
  web) install_missing emscripten node-acorn ;;
  test) install_missing emscripten node-acorn chromium python3 ||
          echo "warning: the browser toolchain could not be installed; its test is skipped (under CI it fails)" >&2 ;;
esac

werror=OFF
[ "$mode" = test ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBW_WERROR=$werror
cmake --build "$build" -j"$(nproc)"

case "$mode" in
  play) exec "$build/bramblewick" "${@:2}" ;;
  test) cd "$build" && ctest --output-on-failure -j"$(nproc)" ;;
  web)
    web=${WEB_BUILD_DIR:-$root/build-web}
    export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
    emcmake cmake -S "$root" -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBW_BAKED_FONTS="$build/fonts-baked"
    cmake --build "$web" -j"$(nproc)"
    exec python3 "$root/tools/serve_web.py" "$web" ${2:+"$2"} ;;
esac
