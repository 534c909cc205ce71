#!/usr/bin/env bash
# Headless battle: an encounter started from the console reaches the battle room, the controller
# announces itself, and the trace shows the button menu open with the player's HP.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'Encounter_Start 1 0 0\n' > "$tmp/c.txt"
out=$("$bin" --headless --frames 40 --workdir "$tmp/d" --console "$tmp/c.txt" --trace "$tmp/t.jsonl") ||
    fail "run exited $?: $out"

grep -qx 'Battle initialized. Encounter ID 1.' <<<"$out" || fail "no start-up line: $out"
[ "$(grep -c 'Battle initialized' <<<"$out")" = 1 ] || fail "the battle started more than once: $out"

last=$(tail -n 1 "$tmp/t.jsonl")
for want in '"room":"room_battle"' '"battle_state":0' '"menu":0' '"turn":0'; do
    grep -qF "$want" <<<"$last" || fail "last trace line lacks $want: $last"
done
hp=$(sed -E 's/.*"hp":([0-9.]+).*/\1/' <<<"$last")
hp_max=$(sed -E 's/.*"hp_max":([0-9.]+).*/\1/' <<<"$last")
[ -n "$hp" ] && [ "$hp" = "$hp_max" ] && [ "$hp" != 0 ] || fail "hp $hp of $hp_max: $last"
# The state stays MENU: nothing drives the battle without input.
grep '"room":"room_battle"' "$tmp/t.jsonl" | grep -vqF '"battle_state":0' && fail "state left MENU"

echo "battle e2e ok"
