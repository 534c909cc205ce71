#!/usr/bin/env bash
# Headless turn 4, whose masked panel stands in the middle of the arena: moved down onto the soul it
# lies under the soul, which stays whole; at half opacity the bones under it show through.
source "$(dirname "$0")/lib/common.sh"

seq 60 4 1000 | sed 's/$/ press Z/' > "$tmp/in.txt"
echo '45 press B' >> "$tmp/in.txt"  # developer mode: the player outlives the turn
run() { # name, console lines after the turn's start
    printf '@5 Encounter_Start 0\n@40 Vesk_DebugStartTurn 4\n%b' "$2" > "$tmp/$1.txt"
    "$bin" --headless --frames 801 --workdir "$tmp/$1" --console "$tmp/$1.txt" --input "$tmp/in.txt" \
        --screenshot "800:$tmp/$1.png" >/dev/null || fail "$1 run exited $?"
}
run moved '@790 Debug_SetField "battle_board_fk" "y" 290\n'
run half '@790 Debug_SetField "battle_board_fk" "image_alpha" 0.5\n'

soul() { $probe "$tmp/$1.png" count 280 250 360 330 FF0000 40; }
[ "$(soul half)" -gt 100 ] || fail "no soul below the panel"
[ "$($probe "$tmp/moved.png" count 295 265 345 310 FFFFFF 0)" -gt 600 ] || fail "the panel did not reach the soul"
[ "$(soul moved)" = "$(soul half)" ] || fail "the panel hides the soul: $(soul moved) of $(soul half) pixels"
# Half white over the black arena is grey; over the blue bones, a light blue.
[ "$($probe "$tmp/half.png" count 290 210 350 270 808080 10)" -gt 100 ] || fail "no half-transparent panel"
[ "$($probe "$tmp/half.png" count 290 210 350 270 80E0FF 50)" -gt 100 ] || fail "the bones do not show through"
echo "panel e2e ok"
