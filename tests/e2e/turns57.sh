#!/usr/bin/env bash
# Headless turns 5 to 7: the console jumps the boss battle to turn 5, developer mode keeps the
# player alive, and confirm presses close the speeches and pick FIGHT in the menus, so turns
# 5, 6 and 7 play through one after another until turn number 8 comes up.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'Encounter_Start 0\n@200 Vesk_DebugStartTurn 5\n' > "$tmp/c.txt"
{ echo "100 press B"; seq 210 4 6000 | sed 's/$/ press Z/'; } > "$tmp/in.txt"
out=$("$bin" --headless --frames 6000 --workdir "$tmp/d" --console "$tmp/c.txt" --input "$tmp/in.txt" \
  --trace "$tmp/t.jsonl") || fail "run exited $?: $out"
grep -qx 'Debug: turn 5 started.' <<<"$out" || fail "the jump to turn 5 failed: $out"

# The highest counter each turn reached, from the trace.
top_time() {
  grep "\"room\":\"room_battle\".*\"turn\":$1,.*\"battle_state\":3\|\"battle_state\":3,\"turn\":$1," "$tmp/t.jsonl" |
    sed -E 's/.*"turn57_time":([-0-9.]+).*/\1/' | sort -n | tail -n 1
}
for want in "5 1140" "6 1040" "7 1200"; do
  set -- $want
  got=$(top_time "$1")
  [ "${got:-none}" = "$2" ] || fail "turn $1 counted to ${got:-none}, not $2"
done
last=$(tail -n 1 "$tmp/t.jsonl")
grep -qF '"room":"room_battle"' <<<"$last" || fail "left the battle room: $last"
grep -qF '"turn":8' <<<"$last" || fail "turn 8 never came up: $last"

echo "turns 5-7 e2e ok"
