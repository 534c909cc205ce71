#!/usr/bin/env bash
# Headless battle with the plain enemy of encounter 1, looked at as the player sees it: the opening
# menu, the FIGHT aim bar and its flow back to the menu, a victory's result text and the room it
# leaves the battle in, and a flight whose soul runs off before the screen fades to black.
source "$(dirname "$0")/lib/common.sh"
# The board's inside, clear of its frame.
board="40 258 600 382"

printf 'Encounter_Start 1 0 0\n' > "$tmp/c.txt"

# Opening and FIGHT: confirm FIGHT (60), the enemy (70), stop the aim (80).
printf '60 press Z\n70 press Z\n80 press Z\n' > "$tmp/fight.txt"
out=$("$bin" --headless --frames 260 --workdir "$tmp/f" --console "$tmp/c.txt" --input "$tmp/fight.txt" \
    --trace "$tmp/f.jsonl" --screenshot "50:$tmp/menu.png" --screenshot "72:$tmp/aim1.png" \
    --screenshot "78:$tmp/aim2.png" --screenshot "90:$tmp/stop1.png" --screenshot "110:$tmp/stop2.png") ||
    fail "fight run exited $?: $out"
grep -qx 'Battle initialized. Encounter ID 1.' <<<"$out" || fail "no start-up line: $out"
[ "$(grep -c 'Battle initialized' <<<"$out")" = 1 ] || fail "the battle started more than once: $out"
line50=$(sed -n 50p "$tmp/f.jsonl")
for want in '"room":"room_battle"' '"battle_state":0' '"menu":0' '"turn":0'; do
    grep -qF "$want" <<<"$line50" || fail "frame 50 lacks $want: $line50"
done
hp=$(sed -E 's/.*"hp":([0-9.]+).*/\1/' <<<"$line50")
hp_max=$(sed -E 's/.*"hp_max":([0-9.]+).*/\1/' <<<"$line50")
[ -n "$hp" ] && [ "$hp" = "$hp_max" ] && [ "$hp" != 0 ] || fail "hp $hp of $hp_max: $line50"
# What the opening shows: the encounter's text inside the board and the four orange buttons.
[ "$($probe "$tmp/menu.png" bright $board 200)" -gt 300 ] || fail "no menu text in the board"
[ "$($probe "$tmp/menu.png" count 0 430 639 479 E8781C 40)" -gt 1000 ] || fail "no buttons under the board"
# The aim bar fills the board, its cursor sweeps until confirmed and then stands.
[ "$($probe "$tmp/aim1.png" count $board 2040A0 60)" -gt 10000 ] || fail "no aim bar in the board"
[ "$($probe "$tmp/aim1.png" diff "$tmp/aim2.png" $board)" -gt 0 ] || fail "the aim cursor does not move"
[ "$($probe "$tmp/stop1.png" diff "$tmp/stop2.png" $board)" = 0 ] || fail "the cursor moved after the confirm"
# Enemy list, aim, knife, damage, then the enemy's turn and back to the menu for turn 1.
seq=$(changes "$tmp/f.jsonl" | cut -d: -f2 | tr '\n' ' ')
want='room_battle,0,1 room_battle,0,2 room_battle,0,3 room_battle,0,4 room_battle,2,-1 room_battle,4,-1 room_battle,0,0'
grep -qF "$want" <<<"$seq" || fail "FIGHT went $seq"
tail -1 "$tmp/f.jsonl" | grep -qF '"turn":1' || fail "the turn number did not advance: $(tail -1 "$tmp/f.jsonl")"

# Victory: with the enemy gone the result text types into the board; confirm ends it, and as the
# return room is none the battle stays in RESULT with an empty board.
printf 'Encounter_Start 1 0 0\n@60 Battle_RemoveEnemy 1\n' > "$tmp/cv.txt"
printf '150 press Z\n' > "$tmp/win.txt"
"$bin" --headless --frames 220 --workdir "$tmp/v" --console "$tmp/cv.txt" --input "$tmp/win.txt" \
    --trace "$tmp/v.jsonl" --screenshot "140:$tmp/won.png" --screenshot "200:$tmp/won_after.png" >/dev/null ||
    fail "victory run exited $?"
[ "$(first "$tmp/v.jsonl" 'room_battle,5,0')" = 60 ] || fail "no RESULT when the enemy went: $(changes "$tmp/v.jsonl")"
[ "$($probe "$tmp/won.png" bright $board 200)" -gt 1500 ] || fail "no result text in the board"
[ "$($probe "$tmp/won_after.png" bright $board 200)" = 0 ] || fail "the result text stayed after the confirm"
tail -1 "$tmp/v.jsonl" | grep -qF '"battle_state":5' || fail "left RESULT: $(tail -1 "$tmp/v.jsonl")"

# Flight (seed 1 makes the roll succeed): MERCY, flee. The text shows with the soul running left;
# once it is out of the room the screen fades to black.
printf '40 press RIGHT\n44 press RIGHT\n48 press RIGHT\n52 press Z\n56 press DOWN\n60 press Z\n' > "$tmp/flee.txt"
"$bin" --headless --frames 220 --seed 1 --workdir "$tmp/r" --console "$tmp/c.txt" --input "$tmp/flee.txt" \
    --trace "$tmp/r.jsonl" --screenshot "62:$tmp/run1.png" --screenshot "70:$tmp/run2.png" \
    --screenshot "210:$tmp/gone.png" >/dev/null || fail "flight run exited $?"
[ "$(first "$tmp/r.jsonl" 'room_battle,5,-1')" = 60 ] || fail "the flight did not start: $(changes "$tmp/r.jsonl")"
[ "$($probe "$tmp/run2.png" bright $board 200)" -gt 500 ] || fail "no flight text in the board"
soul_x() { # the leftmost column of red soul pixels in the board
    for x in $(seq 40 4 600); do
        [ "$($probe "$1" count "$x" 258 $((x + 3)) 382 FF0000 40)" -gt 0 ] && { echo "$x"; return; }
    done
    echo none
}
x1=$(soul_x "$tmp/run1.png")
x2=$(soul_x "$tmp/run2.png")
[ "$x1" != none ] && [ "$x2" != none ] && [ "$x2" -lt "$x1" ] || fail "the soul did not run left ($x1 -> $x2)"
[ "$($probe "$tmp/gone.png" bright 0 0 639 479 40)" = 0 ] || fail "the screen did not fade out after the flight"
echo "battle e2e ok"
