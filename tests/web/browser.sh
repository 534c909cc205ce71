#!/usr/bin/env bash
# Builds the browser version and checks it in headless Chromium against the desktop binary.
#   browser.sh NATIVE_BINARY SOURCE_DIR WEB_BUILD_DIR BAKED_FONTS_DIR
# Skips (77) only when Emscripten is not installed outside CI; bootstrap.sh test installs it.
set -eu
bin=$1 src=$2 out=$3 baked=$4
if ! command -v emcc >/dev/null || ! command -v emcmake >/dev/null; then
  # CI installs it (bootstrap.sh test), so there its absence is a failure, never a quiet skip.
  [ "${CI:-}" = true ] && { echo "FAIL: emscripten is not installed"; exit 1; }
  echo "SKIP: emscripten is not installed"
  exit 77
fi
command -v chromium >/dev/null || { echo "FAIL: chromium is not installed"; exit 1; }
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if [ ! -f "$out/build.ninja" ]; then
  emcmake cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBW_BAKED_FONTS="$baked" >/dev/null
fi
jobs=$(nproc); [ "$jobs" -gt 6 ] && jobs=6
cmake --build "$out" -j"$jobs" >"$out.log" 2>&1 || { tail -40 "$out.log"; echo "FAIL: the browser build failed"; exit 1; }
# BW_WEB_RUN names another script of tests/web to run on the build (the benchmark's frame_cost.py).
if [ -n "${BW_WEB_RUN:-}" ]; then
  exec python3 "$src/tests/web/$BW_WEB_RUN" "$bin" "$out" "${@:5}"
fi
# The browser test and the player test run side by side, each with its own browsers and server.
python3 "$src/tests/web/player_test.py" "$out" & player=$!
status=0
python3 "$src/tests/web/browser_test.py" "$bin" "$out" || status=1
wait $player || status=1
exit $status
