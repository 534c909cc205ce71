#!/usr/bin/env bash
# Installs what is missing (Debian), builds, then plays the game, runs the whole test suite, or
# builds and serves the browser version.
#   bash tools/bootstrap.sh play          # build and start the game in a window
#   bash tools/bootstrap.sh test          # build and run every test
#   bash tools/bootstrap.sh web [PORT]    # build the browser version into build-web/ and serve it (port 8613)
set -euo pipefail
mode=${1:-play}
root=$(cd "$(dirname "$0")/.." && pwd)
case "$mode" in
  play|test|web) ;;
  *) echo "usage: bash tools/bootstrap.sh play|test|web [PORT]" >&2; exit 2 ;;
esac
# Playing builds only the game, without warnings as errors, in a folder of its own, so that neither
# mode makes the other rebuild everything.
if [ "$mode" = play ]; then build=${BUILD_DIR:-$root/build-play}; else build=${BUILD_DIR:-$root/build}; fi

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
updated=0
# Installs the packages of the list that are missing; false when apt-get fails. Without the rights
# to install, it names them and the command an administrator runs, and stops.
install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ -n "$sudo_cmd" ] && ! { command -v sudo >/dev/null && { sudo -n true 2>/dev/null || { [ -t 0 ] && sudo -v; }; }; }; then
    echo "bramblewick needs these Debian packages, which are not installed: ${missing[*]}" >&2
    echo "This account cannot install them. An administrator runs:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  if [ $updated -eq 0 ]; then $sudo_cmd apt-get update -qq || return 1; updated=1; fi
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
}

# The game's own needs; its faces come from the system's font packages, listed in cmake/fonts.cmake.
mapfile -t font_packages < <(sed -n 's/^ *"[^|]*|[^|]*|\([^"]*\)".*/\1/p' "$root/cmake/fonts.cmake" | awk '!seen[$0]++')
install_missing g++ cmake ninja-build pkg-config libsdl2-dev libfreetype-dev libpng-dev "${font_packages[@]}"
case "$mode" in
  test|web) install_missing libgtest-dev dpkg-dev appstream desktop-file-utils ;;
esac
# The window's test on a virtual X display: real key events, its pixels read back, with and without
# a window manager.
if [ "$mode" = test ]; then install_missing xvfb xdotool x11-apps x11-utils openbox; fi
# The browser build: Debian's Emscripten (it needs node-acorn), and Chromium for its test.
case "$mode" in
  web) install_missing emscripten node-acorn ;;
  test) install_missing emscripten node-acorn chromium python3 ||
          echo "warning: the browser toolchain could not be installed; its test is skipped (under CI it fails)" >&2 ;;
esac

case "$mode" in
  play) cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DBW_WERROR=OFF ;;
  test) cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBW_WERROR=ON ;;
  web) cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ;;  # warnings as test left them
esac
if [ "$mode" = play ]; then cmake --build "$build" -j"$(nproc)" --target bramblewick; else cmake --build "$build" -j"$(nproc)"; fi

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
