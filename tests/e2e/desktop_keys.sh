#!/usr/bin/env bash
# F12 keeps the picture the player sees as a PNG in screenshots/ of the work folder: the battle frame
# it was pressed in, and the pause panel when pressed under it. The left stick steps through a menu
# as the d-pad does, past its dead zone only.
source "$(dirname "$0")/lib/common.sh"

printf '@5 Encounter_Start 0\n' > "$tmp/con.txt"
printf '100 press F12\n150 press P\n160 press F12\n' > "$tmp/in.txt"
"$bin" --headless --frames 170 --workdir "$tmp/w" --console "$tmp/con.txt" --input "$tmp/in.txt" \
    --screenshot "100:$tmp/f100.png" --screenshot "160:$tmp/p160.png" >"$tmp/out.txt" || fail "run exited $?"
[ "$(ls "$tmp/w/screenshots" | wc -l)" = 2 ] || fail "expected two screenshots, found: $(ls "$tmp/w/screenshots")"
# In the order they were taken, as the console tells them.
first=$(grep -m1 "^Screenshot: " "$tmp/out.txt" | sed 's|.*/||')
second=$(grep "^Screenshot: " "$tmp/out.txt" | sed -n 2p | sed 's|.*/||')
[ "$($probe "$tmp/w/screenshots/$first" diff "$tmp/f100.png")" = 0 ] || fail "the F12 shot is not the frame it was taken in"
[ "$($probe "$tmp/w/screenshots/$second" diff "$tmp/p160.png")" = 0 ] || fail "the shot under the pause is not the panel"
$probe "$tmp/w/screenshots/$second" count 200 200 440 260 FFFF00 40 | { read -r n; [ "$n" -gt 100 ] || fail "no panel in the shot"; }

# The title's confirm, then the left stick pushed down on the start menu: past the dead zone one step
# (to Settings, the second row, entered with Z), a nudge inside it none.
printf '10 press Z\n1 pad 0 connect\n80 pad 0 axis LY 0.2\n84 pad 0 axis LY 0\n90 pad 0 axis LY 0.9\n94 pad 0 axis LY 0\n100 press Z\n' > "$tmp/stick.txt"
"$bin" --headless --frames 130 --workdir "$tmp/s" --input "$tmp/stick.txt" --trace "$tmp/s.json" >/dev/null || fail "stick run exited $?"
grep -q '"room":"room_settings"' "$tmp/s.json" || fail "the stick did not move the menu down one row"
echo "desktop keys e2e ok"
