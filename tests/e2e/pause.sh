#!/usr/bin/env bash
# The pause: P, a tap of Escape or Start on a pad opens the panel over the frozen, dimmed battle;
# no frame of the game runs under it, so the trace is the run's without the pause, frame for frame.
# Holding Escape still quits, panel or not; Quit to title starts the game over.
source "$(dirname "$0")/lib/common.sh"

printf '@5 Encounter_Start 0\n' > "$tmp/con.txt"
run() { # name, frames, input lines, extra arguments...
    local name=$1 frames=$2 input=$3
    shift 3
    printf '%b' "$input" > "$tmp/$name.in"
    "$bin" --headless --frames "$frames" --workdir "$tmp/$name" --console "$tmp/con.txt" --input "$tmp/$name.in" \
        --trace "$tmp/$name.json" "$@" >/dev/null || fail "$name run exited $?"
}
# The same fight once straight through and three times with a pause of 50 ticks after frame 100,
# opened by P, by a tap of Escape and by Start on a pad, and closed by Resume, P and cancel.
run straight 350 '' --screenshot "100:$tmp/straight.png"
run by_p 400 '100 press P\n150 press Z\n' --screenshot "100:$tmp/frame100.png" --screenshot "120:$tmp/paused.png"
run by_escape 400 '99 down ESCAPE\n100 up ESCAPE\n150 press P\n'
run by_pad 400 '1 pad 0 connect\n100 pad 0 press START\n150 press X\n'
for r in by_p by_escape by_pad; do
    [ "$(wc -l < "$tmp/$r.json")" = 350 ] || fail "$r: $(wc -l < "$tmp/$r.json") frames ran in 400 ticks with 50 paused"
    cmp -s "$tmp/straight.json" "$tmp/$r.json" || fail "$r: the trace differs from the run without a pause"
done

# The panel stands over the picture of the frame it opened after, dimmed to half.
$probe "$tmp/paused.png" count 200 200 440 240 FFFF00 40 | { read -r n; [ "$n" -gt 100 ] || fail "no yellow Resume row: $n"; }
[ "$($probe "$tmp/frame100.png" diff "$tmp/straight.png")" = 0 ] || fail "the frame before the pause is not the straight run's"
read -r r g b < <($probe "$tmp/frame100.png" at 500 150 | sed -E 's/(..)(..)(..)/0x\1 0x\2 0x\3/')
read -r r2 g2 b2 < <($probe "$tmp/paused.png" at 500 150 | sed -E 's/(..)(..)(..)/0x\1 0x\2 0x\3/')
[ $((r)) -gt 100 ] || fail "expected a white bubble at (500, 150), got $r $g $b"
[ $((r2 * 2 - r)) -le 2 ] && [ $((r - r2 * 2)) -le 2 ] || fail "not dimmed to half: $r -> $r2"

# Holding Escape quits under the panel as over the game: the run ends before its frames are up.
run hold 600 '100 press P\n110 down ESCAPE\n'
[ "$(wc -l < "$tmp/hold.json")" = 100 ] || fail "holding Escape in the panel did not quit ($(wc -l < "$tmp/hold.json") frames)"
# Quit to title: two rows down and confirm; the game starts over on the title.
run quit 300 '100 press P\n110 press DOWN\n112 press DOWN\n114 press Z\n'
sed -n '101p' "$tmp/quit.json" | grep -q '"room":"room_init"\|"room":"room_logo"' || fail "Quit to title did not restart: $(sed -n 101p "$tmp/quit.json" | cut -c1-60)"

# A message box freezes the frame it opened in; headless too that frame is drawn, not left black.
printf '@5 Encounter_Start 0\n@100 MessageBox_Show `a box`\n' > "$tmp/box.txt"
"$bin" --headless --frames 110 --workdir "$tmp/box" --console "$tmp/box.txt" --screenshot "105:$tmp/box.png" >/dev/null ||
    fail "box run exited $?"
[ "$($probe "$tmp/box.png" bright 0 400 639 479 60)" -gt 2000 ] || fail "black behind the message box"
echo "pause e2e ok"
