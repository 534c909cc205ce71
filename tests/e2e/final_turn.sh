#!/usr/bin/env bash
# Headless ending: the last phase, entered near its end from the console, records the cleared
# difficulty in dravikndtg.sav at its frame 5420 and restarts the game into the title.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$tmp/d"
printf 'Encounter_Start 0\n@200 Vesk_DebugFinalPhase 5380\n' > "$tmp/c.txt"
out=$("$bin" --headless --frames 470 --workdir "$tmp/d" --console "$tmp/c.txt" --trace "$tmp/t.jsonl") ||
    fail "run exited $?: $out"

[ -f "$tmp/d/dravikndtg.sav" ] || fail "no dravikndtg.sav written: $out"
vals=$(tr -s ' \n' ' ' < "$tmp/d/dravikndtg.sav" | sed 's/ *$//')
[ "$vals" = "1 0 0" ] || fail "cleared flags are '$vals', want '1 0 0' (difficulty 0)"
[ -f "$tmp/d/dravikndtg.sav" ] || fail "no dravikndtg.sav"
grep -qF '"room":"room_battle"' "$tmp/t.jsonl" || fail "never reached the battle"
last=$(tail -n 1 "$tmp/t.jsonl")
grep -qF '"room":"room_battle"' <<<"$last" && fail "still in battle after frame 5600: $last"
# The restart runs the start-up afresh and reaches the title.
sed -n '/"room":"room_battle"/,$p' "$tmp/t.jsonl" | grep -qF '"room":"room_logo"' || fail "no title after the restart"

echo "final turn e2e ok"
