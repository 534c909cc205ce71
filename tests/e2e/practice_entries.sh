#!/usr/bin/env bash
# Every practice entry, reached from the start menu with keys only, must set the battle up as the
# full fight reached through the console does: for 300 frames after the entry's object appears,
# the battle state, board, soul, HP, KR, gauge and the objects created match frame by frame.
set -u
bin=$1
tmp=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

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
    local e=$1
    echo '@5 Encounter_Start 0'
    case $e in
    0) ;;
    [1-8]) echo "@35 Vesk_DebugStartTurn $e" ;;
    *)
        # The pendulum phase's end: its speech closed, the bone walls it removed, its board of frame
        # 1610, its last frame next.
        echo '@35 Vesk_DebugStartTurn 8'
        echo '@90 Debug_DestroyAll "battle_dialog_enemy"'
        for side in up down left right; do echo "@90 Debug_DestroyAll \"battle_bonewall_$side\""; done
        echo '@90 Debug_SetField "battle_board" "up" 56'
        echo '@90 Debug_SetField "battle_board" "down" 56'
        echo '@90 Debug_SetField "battle_turn_8" "time" 2299'
        # The sea phase's end, once its full-width board stands: the last phase takes over.
        if [ "$e" = 10 ]; then
            echo '@130 Debug_DestroyAll "battle_turn_8_1"'
            echo '@130 Debug_DestroyAll "battle_xh"'
            echo '@130 Vesk_DebugFinalPhase 0'
        fi
        ;;
    esac
}

# The object each entry starts with.
object() {
    case $1 in
    0) echo battle_turn_start ;; [1-7]) echo "battle_turn_$1" ;; 8) echo battle_turn_8 ;;
    9) echo battle_turn_8_1 ;; 10) echo battle_turn_8_2 ;;
    esac
}

# 300 frames after the one that created $2, from the battle state on (the instance count differs:
# practice keeps its own objects).
window() {
    local start
    start=$(grep -n "\"created\":\"[^\"]*\\b$2\\b" "$1" | head -1 | cut -d: -f1)
    [ -n "$start" ] || return 1
    sed -n "$((start + 1)),$((start + 300))p" "$1" | sed -E 's/.*("battle_state")/\1/'
}

summary=""
for e in $(seq 0 10); do
    keys "$e" > "$tmp/k$e.txt"
    console "$e" > "$tmp/c$e.txt"
    "$bin" --headless --frames 560 --workdir "$tmp/p$e" --input "$tmp/k$e.txt" --trace "$tmp/p$e.json" > /dev/null ||
        fail "entry $e: practice run exited $?"
    "$bin" --headless --frames 480 --workdir "$tmp/f$e" --console "$tmp/c$e.txt" --trace "$tmp/f$e.json" > /dev/null ||
        fail "entry $e: console run exited $?"
    obj=$(object "$e")
    window "$tmp/p$e.json" "$obj" > "$tmp/pw$e" || fail "entry $e: practice never created $obj"
    window "$tmp/f$e.json" "$obj" > "$tmp/fw$e" || fail "entry $e: the console run never created $obj"
    [ "$(wc -l < "$tmp/pw$e")" -eq 300 ] || fail "entry $e: fewer than 300 frames after $obj"
    grep -q '"room":"room_practice"' <(sed -n '101,110p' "$tmp/p$e.json") || fail "entry $e: the keys never opened the practice list"
    if ! cmp -s "$tmp/pw$e" "$tmp/fw$e"; then
        diff "$tmp/pw$e" "$tmp/fw$e" | head -4
        fail "entry $e: practice sets the fight up differently from the console"
    fi
    summary="$summary $e"
done
echo "practice entries e2e ok (entries$summary match the console's fight for 300 frames)"
