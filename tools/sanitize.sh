#!/usr/bin/env bash
# The game built with AddressSanitizer and UBSan plays, headless: the whole boss fight (developer
# mode, Z pressed every few frames) and then the title, the start menu and the overworld under
# random keys from a fixed seed. Every fuzz target then reads its seed corpus (past findings
# included) under the same sanitizers. Any sanitizer report, crash or non-zero exit fails the run.
#   bash tools/sanitize.sh            # builds build-asan (the game and the fuzz drivers) and plays
#   SANITIZE_FRAMES=N                 # frames of random play (default 12000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ASAN_BUILD_DIR:-$root/build-asan}
random_frames=${SANITIZE_FRAMES:-12000}
seed=${SANITIZE_SEED:-20261224}

# -O1 and line tables only: the build is most of this run's time on a small CI machine.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DBW_SANITIZE=ON -DBUILD_TESTING=ON >/dev/null
fuzz_targets=(input_script console flag_map save locale typer sprite_text sound replay settings)
cmake --build "$build" -j"$(nproc)" --target bramblewick "${fuzz_targets[@]/%/_fuzz}"
bin=$build/bramblewick

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Fails the whole run on a non-zero exit or any sanitizer line in the log.
check() {
  local what=$1 rc=$2 log=$3 t0=$4
  if [ "$rc" -ne 0 ] || grep -qE 'runtime error|Sanitizer|==[0-9]+==' "$log"; then
    echo "$what failed (exit $rc):"
    head -n 60 "$log"
    exit 1
  fi
  echo "$what: clean, $((SECONDS - t0)) s"
}

# Runs the game headless in its own work folder with the given arguments; every frame is drawn,
# so that the renderer runs under the sanitizers too.
play() {
  local name=$1; shift
  local t0=$SECONDS rc=0
  "$bin" --headless --draw-all --workdir "$tmp/$name" "$@" >"$tmp/$name.out" 2>"$tmp/$name.err" || rc=$?
  check "sanitizer run '$name'" "$rc" "$tmp/$name.err" "$t0"
}

# 1. The whole fight: developer mode keeps the soul alive; the final turn ends in the restart.
printf 'Encounter_Start 0\n' >"$tmp/fight.console"
awk 'BEGIN { print "120 press B"; for (f = 130; f < 29000; f += 9) print f " press Z" }' >"$tmp/fight.input"
play fight --frames 29000 --console "$tmp/fight.console" --input "$tmp/fight.input" --trace "$tmp/fight.trace"
grep -q '"turn":8' "$tmp/fight.trace" || { echo "sanitizer run 'fight' never reached the final turn"; exit 1; }
# The final turn ends in the title (the Z presses may then carry on into the start menu).
awk '/"turn":8/ { final = 1 } final && /"room":"room_logo"/ { found = 1; exit } END { exit !found }' "$tmp/fight.trace" ||
  { echo "sanitizer run 'fight' did not end the fight"; exit 1; }

# 2. Title, start menu (naming included) and overworld under random keys from a fixed seed; the
#    console moves on to the overworld halfway so that it gets its share of the frames.
awk -v n="$random_frames" -v seed="$seed" 'BEGIN {
  srand(seed)
  split("Z Z Z X C ENTER SHIFT UP DOWN LEFT RIGHT UP DOWN LEFT RIGHT O A M", keys, " ")
  for (f = 2; f < n; f += 1 + int(rand() * 6)) {
    k = keys[1 + int(rand() * 18)]
    if (rand() < 0.3) { d = 1 + int(rand() * 20); print f " down " k; print (f + d) " up " k }
    else print f " press " k
  }
}' >"$tmp/random.input"
printf '@%d room_goto 3\n' $((random_frames / 2)) >"$tmp/random.console"
play random --frames "$random_frames" --input "$tmp/random.input" --console "$tmp/random.console" --trace "$tmp/random.trace"
grep -q '"room":"room_area_0"' "$tmp/random.trace" || { echo "sanitizer run 'random' never reached the overworld"; exit 1; }

# 3. The fuzz targets over their seed corpora; the typer reads fonts/ and locale/ from the build.
for name in "${fuzz_targets[@]}"; do
  t0=$SECONDS rc=0
  (cd "$build" && "./fuzz/${name}_fuzz" "$root/tests/fuzz/corpus/$name") >"$tmp/corpus-$name.out" 2>&1 || rc=$?
  check "sanitizer run of the $name corpus" "$rc" "$tmp/corpus-$name.out" "$t0"
done
echo "sanitizer runs clean"
