#!/usr/bin/env bash
# Headless start menu: a first run names the player and fades into the overworld; a save whose room
# is gone makes continue report the room and stay; the continue screen shows the saved summary.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Title confirm at 10 reaches the menu at 71. Begin Game, type A and B, up to Quit, right twice to
# Done, confirm; right to Yes, confirm at 170; the fade lasts 240 frames.
cat > "$tmp/in.txt" <<'IN'
10 press Z
80 press Z
90 press Z
100 press RIGHT
110 press Z
120 press UP
130 press RIGHT
140 press RIGHT
150 press Z
160 press RIGHT
170 press Z
IN
"$bin" --headless --frames 460 --workdir "$tmp/d" --input "$tmp/in.txt" --trace "$tmp/t.json" \
  --screenshot "200:$tmp/confirm.png" || fail "new game run exited $?"
[ -s "$tmp/confirm.png" ] || fail "no confirm screenshot"
grep -q '"room":"room_area_0"' "$tmp/t.json" || fail "the new game never reached the overworld"
first=$(grep -n '"room":"room_area_0"' "$tmp/t.json" | head -1 | cut -d: -f1)
[ "$first" -ge 405 ] && [ "$first" -le 415 ] || fail "overworld reached at frame $first, expected about 411"
sed -n 300p "$tmp/t.json" | grep -q '"room":"room_menu"' || fail "left the menu before the fade ended"

# A save in slot 0 whose room is 99.
printf '@5 Flag_Set 0 36 99\n@5 Player_Save 0\n' > "$tmp/c1.txt"
"$bin" --headless --frames 10 --workdir "$tmp/s" --console "$tmp/c1.txt" > /dev/null || fail "save run exited $?"
[ -f "$tmp/s/bramblewick_engine./flag/0/info" ] || fail "no slot summary written"

: > "$tmp/c2.txt"
printf '10 press Z\n90 press Z\n' > "$tmp/in2.txt"
out=$("$bin" --headless --frames 120 --workdir "$tmp/s" --input "$tmp/in2.txt" --console "$tmp/c2.txt" \
  --trace "$tmp/t2.json" --screenshot "85:$tmp/continue.png") || fail "continue run exited $?"
grep -qx 'ERROR:' <<<"$out" || fail "no error line: $out"
grep -qx 'Attempt to goto an unexisting room 99' <<<"$out" || fail "no room line: $out"
tail -1 "$tmp/t2.json" | grep -q '"room":"room_menu"' || fail "continue left the menu"
[ -s "$tmp/continue.png" ] || fail "no continue screenshot"
exit 0
