#!/usr/bin/env bash
# Headless final turn as a player meets it, without developer mode: the opening is paged
# through, the console sets the turn number to 8 as the menu opens, FIGHT starts the pendulum
# phase, and the sea phase, the last phase and the ending follow. Up is held from the menu on
# (the blue soul hops over the hands that would drag it under, the red soul keeps to the top),
# and the console only heals. The run must reach the ending, record the cleared difficulty and
# restart into the title.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

{ printf 'Encounter_Start 0\n@1850 Battle_SetTurnNumber 8\n'; seq 1900 5 16500 | sed 's/^/@/; s/$/ Player_Heal 999/'; } \
    > "$tmp/c.txt"
{ seq 10 4 16500 | sed 's/$/ press Z/'; echo '1900 down UP'; } > "$tmp/in.txt"
mkdir -p "$tmp/d"
"$bin" --headless --frames 16500 --workdir "$tmp/d" --console "$tmp/c.txt" --input "$tmp/in.txt" \
    --trace "$tmp/t.jsonl" > "$tmp/out.txt" || fail "run exited $?: $(tail -n 5 "$tmp/out.txt")"
t="$tmp/t.jsonl"

grep -qF '"room":"room_gameover"' "$t" && fail "the player died: $(grep -m1 -B1 '"room":"room_gameover"' "$t")"
grep -q '"final_debug":1' "$t" && fail "developer mode came on"
grep -q '"battle_state":0,"turn":8,' "$t" || fail "the turn 8 menu never opened"

# Each object of the chain runs its whole timeline, one after another (the trace names the newest
# object, so each is last seen the frame before it hands over).
first() { grep -m1 -n "$1" "$t" | cut -d: -f1; }
top() { grep "\"final_phase\":$1," "$t" | sed -E 's/.*"final_time":([-0-9.]+).*/\1/' | sort -n | tail -n 1; }
menu=$(first '"battle_state":0,"turn":8,')
p0=$(first '"final_phase":0,')
p1=$(first '"final_phase":1,')
p2=$(first '"final_phase":2,')
[ -n "$p0" ] && [ -n "$p1" ] && [ -n "$p2" ] || fail "the chain stopped: phases start at '${p0:-}' '${p1:-}' '${p2:-}'"
[ "$menu" -lt "$p0" ] && [ "$p0" -lt "$p1" ] && [ "$p1" -lt "$p2" ] || fail "phases out of order: $menu $p0 $p1 $p2"
for want in "0 2299" "1 5579" "2 5599"; do
    set -- $want
    got=$(top "$1")
    [ "${got%.*}" -ge "$2" ] 2>/dev/null || fail "phase $1 counted only to ${got:-none}, not $2"
done

# Kept alive by play, not by a lock: the player was hurt and the gauge rose.
grep -q '"final_gauge_level":[1-3][,}]' "$t" || fail "the composure gauge never rose"
minhp=$(grep '"final_phase":[0-2],' "$t" | grep -o '"hp":[-0-9.]*' | cut -d: -f2 | sort -n | head -n 1)
maxhp=$(grep '"final_phase":[0-2],' "$t" | grep -o '"hp":[-0-9.]*' | cut -d: -f2 | sort -n | tail -n 1)
[ "${minhp%.*}" -lt "${maxhp%.*}" ] || fail "the player was never hurt (HP ${minhp} to ${maxhp})"

[ -f "$tmp/d/dravikndtg.sav" ] || fail "no dravikndtg.sav written"
vals=$(tr -s ' \n' ' ' < "$tmp/d/dravikndtg.sav" | sed 's/ *$//')
[ "$vals" = "1 0 0" ] || fail "cleared flags are '$vals', want '1 0 0' (difficulty 0)"
sed -n "${p2},\$p" "$t" | grep -qF '"room":"room_logo"' || fail "no title after the ending"

echo "whole final turn e2e ok (HP down to $minhp of $maxhp)"
