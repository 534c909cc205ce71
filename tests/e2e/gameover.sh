#!/usr/bin/env bash
# Headless game over: HP set to 0 in battle sends the soul to the game-over room, which counts the
# death in dravik.sav before anything else, shows the cracked soul, then the picture and the closing
# text with its last word (not its full stop) in red; the restart key adds to the restart counter and starts afresh.
source "$(dirname "$0")/lib/common.sh"

mkdir -p "$tmp/d"
printf '2\n5\n' > "$tmp/d/dravik.sav"  # two deaths and five restarts so far
printf '@5 Encounter_Start 1 0 0\n@50 Flag_Set 0 3 0\n' > "$tmp/c.txt"
printf '520 press F2\n' > "$tmp/in.txt"
"$bin" --headless --frames 55 --workdir "$tmp/d" --console "$tmp/c.txt" >/dev/null || fail "death run exited $?"
[ "$(tr -s ' \n' ' ' < "$tmp/d/dravik.sav")" = "3 5 " ] || fail "the death was not counted at once: $(cat "$tmp/d/dravik.sav")"

printf '2\n5\n' > "$tmp/d/dravik.sav"
"$bin" --headless --frames 560 --workdir "$tmp/d" --console "$tmp/c.txt" --input "$tmp/in.txt" \
    --trace "$tmp/t.jsonl" --screenshot "40:$tmp/battle.png" --screenshot "100:$tmp/cracked.png" \
    --screenshot "515:$tmp/text.png" >/dev/null || fail "game over run exited $?"
room_at() { sed -n "${1}p" "$tmp/t.jsonl" | sed -E 's/.*"room":"([a-z_0-9]+)".*/\1/'; }
[ "$(room_at 50)" = room_battle ] || fail "left the battle early: $(room_at 40)"
[ "$(room_at 51)" = room_gameover ] || fail "no game over on the step after HP 0: $(room_at 41)"
[ "$(room_at 519)" = room_gameover ] || fail "the game-over room did not wait for the restart key"
# The cracked soul where the soul stood on screen: red pixels around the same place.
red_box() { $probe "$1" count 0 380 200 479 FF0000 60; }
[ "$(red_box "$tmp/battle.png")" -gt 50 ] || fail "no soul on the FIGHT button before the death"
[ "$(red_box "$tmp/cracked.png")" -gt 50 ] || fail "no cracked soul where the soul was"
# The picture above, four lines of text below, the last word red.
[ "$($probe "$tmp/text.png" bright 150 130 490 190 200)" -gt 1000 ] || fail "no game-over picture"
[ "$($probe "$tmp/text.png" bright 90 290 600 430 200)" -gt 3000 ] || fail "no closing text"
[ "$($probe "$tmp/text.png" count 300 385 600 430 FF0000 60)" -gt 100 ] || fail "the last word is not red"
[ "$($probe "$tmp/text.png" count 90 290 600 380 FF0000 60)" = 0 ] || fail "red outside the last line"
# Only the word: the full stop after it, the last mark of the line, is white.
end=none
for x in $(seq 600 -4 300); do
    [ "$($probe "$tmp/text.png" bright "$x" 402 $((x + 3)) 440 200)" -gt 0 ] && { end=$x; break; }
done
[ "$end" != none ] || fail "no last line"
[ "$($probe "$tmp/text.png" count $((end - 12)) 402 $((end + 3)) 440 FF0000 60)" = 0 ] &&
    [ "$($probe "$tmp/text.png" count $((end - 12)) 402 $((end + 3)) 440 FFFFFF 40)" -gt 10 ] ||
    fail "the full stop after the red word is not white"
# The restart key: the restart counter is written, the game starts again from the title.
[ "$(tr -s ' \n' ' ' < "$tmp/d/dravik.sav")" = "3 6 " ] || fail "restart not counted: $(cat "$tmp/d/dravik.sav")"
[ "$(room_at 522)" = room_logo ] || fail "the restart did not reach the title: $(room_at 522)"
echo "game over e2e ok"
