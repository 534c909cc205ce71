#!/usr/bin/env bash
# Headless opening: the battle opens into turn 0, the speeches are confirmed through, the board
# turns round and back, and the fight reaches the menu of turn 1.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'Encounter_Start 0\n' > "$tmp/c.txt"
# Confirm and skip every few frames so the bubbles close as soon as they finish.
for f in $(seq 20 6 1700); do printf '%d press Z\n%d press X\n' "$f" "$((f + 3))"; done > "$tmp/in.txt"
out=$("$bin" --headless --frames 1700 --workdir "$tmp/d" --console "$tmp/c.txt" --input "$tmp/in.txt" \
    --trace "$tmp/t.jsonl" --screenshot 300:"$tmp/round.png") || fail "run exited $?: $out"

grep -qx 'Battle initialized. Encounter ID 0.' <<<"$out" || fail "no battle: $out"
[ -s "$tmp/round.png" ] || fail "no screenshot"
grep -qF '"turn":0' "$tmp/t.jsonl" || fail "the battle never ran the opening"
# The opening ends itself: the turn number moves on and the menu comes back.
grep '"turn":1' "$tmp/t.jsonl" | grep -qF '"battle_state":0' || fail "the opening never handed over to the menu: $(tail -n 1 "$tmp/t.jsonl")"
echo "opening e2e ok"
