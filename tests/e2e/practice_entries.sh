#!/usr/bin/env bash
# Every practice entry, reached from the start menu with keys only, must set the battle up as the
# full fight does: for 300 frames after the entry's object appears, the battle state, board,
# soul, HP, KR, gauge, the final turn's music and the objects created match frame by frame.
source "$(dirname "$0")/lib/common.sh"

# Keys: title, down twice to Practice, confirm; on the list the left column holds entries 0-5,
# the right 6-10.
keys() {
    local e=$1 f=110 k
    printf '10 press Z\n80 press DOWN\n90 press DOWN\n100 press Z\n'
    if [ "$e" -ge 6 ]; then echo "$f press RIGHT"; f=$((f + 10)); k=$((e - 6)); else k=$e; fi
    for _ in $(seq 1 "$k"); do echo "$f press DOWN"; f=$((f + 10)); done
    echo "$f press Z"
}

# The console's way into the same point of the fight (the battle starts at frame 6; practice
# takes over at its battle frame 30, as Vesk_DebugStartTurn at frame 35 does).
console() {
    echo '@5 Encounter_Start 0'
    if [ "$1" -ge 1 ]; then echo "@35 Vesk_DebugStartTurn $1"; fi
}

# The sea and last phases are compared with the final turn played through from its start: the
# developer mode (B) keeps the soul alive, Z closes the speech.
played_keys() {
    echo '40 press B'
    seq 50 5 3000 | sed 's/$/ press Z/'
}

# The object each entry starts with.
object() {
    case $1 in
    0) echo battle_turn_start ;; [1-7]) echo "battle_turn_$1" ;; 8) echo battle_turn_8 ;;
    9) echo battle_turn_8_1 ;; 10) echo battle_turn_8_2 ;;
    esac
}

# 300 frames after the one that created $2, from the battle state on (the instance count differs:
# practice keeps its own objects), without the developer mode that keeps the played fight alive.
window() {
    local start
    start=$(grep -n "\"created\":\"[^\"]*\\b$2\\b" "$1" | head -1 | cut -d: -f1)
    [ -n "$start" ] || return 1
    sed -n "$((start + 1)),$((start + 300))p" "$1" | sed -E 's/.*("battle_state")/\1/; s/,"final_debug":[0-9]+//'
}

# The last phase starts with the soul wherever the player left it in the sea; it places the soul
# itself at its frame 30, so the soul is compared from there on.
mask_soul() { sed -E '1,29s/"soul":"[^"]*"/"soul":"(the player'"'"'s)"/'; }

"$bin" --headless --frames 8900 --workdir "$tmp/played" --console <(console 8) --input <(played_keys) \
    --trace "$tmp/played.json" > /dev/null || fail "the played final turn exited $?"

summary=""
for e in $(seq 0 10); do
    keys "$e" > "$tmp/k$e.txt"
    "$bin" --headless --frames 560 --workdir "$tmp/p$e" --input "$tmp/k$e.txt" --trace "$tmp/p$e.json" > /dev/null ||
        fail "entry $e: practice run exited $?"
    if [ "$e" -le 8 ]; then
        console "$e" > "$tmp/c$e.txt"
        "$bin" --headless --frames 480 --workdir "$tmp/f$e" --console "$tmp/c$e.txt" --trace "$tmp/f$e.json" > /dev/null ||
            fail "entry $e: console run exited $?"
        fight=$tmp/f$e.json
    else
        fight=$tmp/played.json
    fi
    obj=$(object "$e")
    window "$tmp/p$e.json" "$obj" > "$tmp/pw$e" || fail "entry $e: practice never created $obj"
    window "$fight" "$obj" > "$tmp/fw$e" || fail "entry $e: the fight never created $obj"
    [ "$(wc -l < "$tmp/pw$e")" -eq 300 ] || fail "entry $e: fewer than 300 frames after $obj"
    [ "$(wc -l < "$tmp/fw$e")" -eq 300 ] || fail "entry $e: the fight has fewer than 300 frames after $obj"
    if [ "$e" = 10 ]; then
        mask_soul < "$tmp/pw$e" > "$tmp/m" && mv "$tmp/m" "$tmp/pw$e"
        mask_soul < "$tmp/fw$e" > "$tmp/m" && mv "$tmp/m" "$tmp/fw$e"
    fi
    grep -q '"room":"room_practice"' <(sed -n '101,110p' "$tmp/p$e.json") || fail "entry $e: the keys never opened the practice list"
    if ! cmp -s "$tmp/pw$e" "$tmp/fw$e"; then
        diff "$tmp/pw$e" "$tmp/fw$e" | head -4
        fail "entry $e: practice sets the fight up differently from the fight itself"
    fi
    summary="$summary $e"
done
# The difficulty chosen on the list sets the fight up as the title's does (items, gauge refill):
# turn 3 at Hell against the console's fight with Hell saved as the title's difficulty.
printf '10 press Z\n80 press DOWN\n90 press DOWN\n100 press Z\n' > "$tmp/hell.txt"
printf '%s press DOWN\n' 110 120 130 140 150 160 >> "$tmp/hell.txt"
printf '170 press RIGHT\n180 press RIGHT\n190 press UP\n200 press UP\n210 press UP\n220 press Z\n' >> "$tmp/hell.txt"
"$bin" --headless --frames 700 --workdir "$tmp/ph" --input "$tmp/hell.txt" --trace "$tmp/ph.json" > /dev/null ||
    fail "Hell practice run exited $?"
mkdir -p "$tmp/fh" && echo 2 > "$tmp/fh/draviknd.sav"
"$bin" --headless --frames 480 --workdir "$tmp/fh" --console "$tmp/c3.txt" --trace "$tmp/fh.json" > /dev/null ||
    fail "Hell console run exited $?"
window "$tmp/ph.json" battle_turn_3 > "$tmp/phw" || fail "Hell practice never created battle_turn_3"
window "$tmp/fh.json" battle_turn_3 > "$tmp/fhw" || fail "the Hell console run never created battle_turn_3"
grep -q '"items":"item_dp item_zdj' "$tmp/phw" || fail "Hell practice has the wrong items: $(grep -o '"items":"[^"]*"' "$tmp/phw" | head -1)"
cmp -s "$tmp/phw" "$tmp/fhw" || { diff "$tmp/phw" "$tmp/fhw" | head -4; fail "turn 3 at Hell differs from the fight at Hell"; }
cmp -s "$tmp/fhw" "$tmp/fw3" && fail "Hell and Simple set turn 3 up alike (the difficulty did not reach the fight)"

echo "practice entries e2e ok (entries$summary match the fight for 300 frames: board, soul, HP, KR, gauge, music, items, objects; turn 3 at Hell too)"
