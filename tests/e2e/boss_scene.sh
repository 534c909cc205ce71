#!/usr/bin/env bash
# Headless overworld boss scene: from the title the console jumps to the overworld room; with
# confirm pressed now and then the first meeting plays through both cuts into the battle room.
# With four deaths saved the shortest meeting starts the fight without any key.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The first frame (or "none") at which the trace's room is $2, in trace $1.
first_frame_in() {
  local f
  f=$(grep -m1 "\"room\":\"$2\"" "$1" | sed -E 's/^\{"frame":([0-9]+).*/\1/')
  echo "${f:-none}"
}

echo '@10 room_goto 3' > "$tmp/c.txt"
seq 30 3 4500 | sed 's/$/ press Z/' > "$tmp/in.txt"
mkdir -p "$tmp/d0"
out=$("$bin" --headless --frames 4500 --workdir "$tmp/d0" --console "$tmp/c.txt" --input "$tmp/in.txt" \
  --trace "$tmp/t0.json") || fail "first meeting run exited $?: $out"
grep -qx 'Room goto succeeded.' <<<"$out" || fail "console did not reach the overworld: $out"
battle=$(first_frame_in "$tmp/t0.json" room_battle)
[ "$battle" != none ] || fail "the first meeting never reached the battle room"
# The cut moved the boss beside the player while both stayed in the overworld room.
grep -q '"room":"room_area_0".*"vesk_x":100[,}]' "$tmp/t0.json" || fail "the boss never stood at x 100 before the battle"

mkdir -p "$tmp/d4"
printf '4\n0\n' > "$tmp/d4/dravik.sav"
"$bin" --headless --frames 500 --workdir "$tmp/d4" --console "$tmp/c.txt" --trace "$tmp/t4.json" >/dev/null \
  || fail "short meeting run exited $?"
battle4=$(first_frame_in "$tmp/t4.json" room_battle)
[ "$battle4" != none ] || fail "four deaths: no battle within 500 frames and no key pressed"
[ "$battle4" -gt 100 ] || fail "four deaths: the battle came at frame $battle4, before the scene's frame 90"

echo "boss scene e2e ok (first meeting: battle at frame $battle; four deaths: frame $battle4)"
