#!/usr/bin/env bash
# Headless start menu: a first run names the player and fades into the overworld; a save whose room
# is gone makes continue report it in a message box over the frozen menu, which confirm closes; the
# continue screen shows the saved summary over a cave floor that fades into the dark.
source "$(dirname "$0")/lib/common.sh"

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
  --screenshot "165:$tmp/confirm.png" --screenshot "380:$tmp/fade.png" || fail "new game run exited $?"
# The confirm screen: its title at the top, the name under it, No and a yellow Yes at the bottom;
# after Yes the screen fades to white.
[ "$($probe "$tmp/confirm.png" bright 150 50 500 100 200)" -gt 300 ] || fail "no confirm title"
[ "$($probe "$tmp/confirm.png" bright 250 115 350 160 200)" -gt 100 ] || fail "no name"
[ "$($probe "$tmp/confirm.png" bright 130 400 190 435 200)" -gt 50 ] || fail "no No"
[ "$($probe "$tmp/confirm.png" count 450 400 520 435 FFFF00 60)" -gt 50 ] || fail "no yellow Yes"
[ "$($probe "$tmp/fade.png" bright 0 0 639 479 200)" = 307200 ] || fail "the screen did not fade to white"
grep -q '"room":"room_area_0"' "$tmp/t.json" || fail "the new game never reached the overworld"
first=$(grep -n '"room":"room_area_0"' "$tmp/t.json" | head -1 | cut -d: -f1)
[ "$first" -ge 405 ] && [ "$first" -le 415 ] || fail "overworld reached at frame $first, expected about 411"
sed -n 300p "$tmp/t.json" | grep -q '"room":"room_menu"' || fail "left the menu before the fade ended"

# A save in slot 0 whose room is 99.
printf '@5 Flag_Set 0 36 99\n@5 Player_Save 0\n' > "$tmp/c1.txt"
"$bin" --headless --frames 10 --workdir "$tmp/s" --console "$tmp/c1.txt" > /dev/null || fail "save run exited $?"
[ -f "$tmp/s/bramblewick_engine./flag/0/info" ] || fail "no slot summary written"

: > "$tmp/c2.txt"
# Continue at 90 opens the box, Z at 110 closes it.
printf '10 press Z\n90 press Z\n110 press Z\n' > "$tmp/in2.txt"
out=$("$bin" --headless --frames 130 --workdir "$tmp/s" --input "$tmp/in2.txt" --console "$tmp/c2.txt" \
  --trace "$tmp/t2.json" --screenshot "85:$tmp/continue.png" --screenshot "100:$tmp/box.png" \
  --screenshot "108:$tmp/box2.png" --screenshot "125:$tmp/after.png") || fail "continue run exited $?"
grep -qx 'ERROR:' <<<"$out" || fail "no error line: $out"
grep -qx 'Attempt to goto an unexisting room 99' <<<"$out" || fail "no room line: $out"
tail -1 "$tmp/t2.json" | grep -q '"room":"room_menu"' || fail "continue left the menu"
# The continue screen: the saved summary, the highlighted continue, the cave floor below the menu
# row (at x 0..150 nothing else is drawn there) that reaches past y 240 and is dark at y 400.
[ "$($probe "$tmp/continue.png" bright 130 124 530 160 200)" -gt 300 ] || fail "no saved summary"
[ "$($probe "$tmp/continue.png" count 160 200 240 240 FFFF00 60)" -gt 200 ] || fail "continue not highlighted"
[ "$($probe "$tmp/continue.png" bright 0 245 150 290 20)" -gt 3000 ] || fail "the cave floor ends at the menu row"
[ "$($probe "$tmp/continue.png" bright 0 380 639 420 20)" = 0 ] || fail "the cave floor does not fade out"
# The box: its frame across the middle row, its two lines and hint inside it, the game frozen
# under it; confirm closes it and the menu is as it was.
[ "$($probe "$tmp/box.png" count 0 240 639 240 FFFFFF 0)" -ge 6 ] || fail "no box frame"
[ "$($probe "$tmp/box.png" bright 165 200 475 280 200)" -gt 500 ] || fail "no text in the box"
[ "$($probe "$tmp/box.png" diff "$tmp/box2.png")" = 0 ] || fail "the screen moved under the box"
[ "$($probe "$tmp/continue.png" diff "$tmp/after.png")" = 0 ] || fail "the menu is not back after the box"
echo "start menu e2e ok"
