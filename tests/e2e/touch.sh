#!/usr/bin/env bash
# Headless touch overlay: Backspace shows the pad and the three buttons over the title, a touch on
# the confirm button leaves the title for the start menu; in battle the pad's right half moves the
# button choice to ACT and the confirm button opens it.
source "$(dirname "$0")/lib/common.sh"

printf '5 press BACKSPACE\n12 touch 0 600 440\n14 untouch 0\n' > "$tmp/title.txt"
"$bin" --headless --frames 90 --workdir "$tmp/a" --input "$tmp/title.txt" --trace "$tmp/a.jsonl" \
    --screenshot "4:$tmp/plain.png" --screenshot "10:$tmp/overlay.png" >/dev/null || fail "title run exited $?"
pad="80 300 200 420"
[ "$($probe "$tmp/plain.png" count $pad 808080 30)" = 0 ] || fail "a pad before Backspace"
[ "$($probe "$tmp/overlay.png" count $pad 808080 30)" -gt 3000 ] || fail "no pad after Backspace"
[ "$($probe "$tmp/plain.png" diff "$tmp/overlay.png" 400 420 639 479)" -gt 5000 ] || fail "no buttons after Backspace"
menu_at=$(grep -m1 -n '"room":"room_menu"' "$tmp/a.jsonl" | cut -d: -f1)
[ -n "$menu_at" ] && [ "$menu_at" -le 80 ] || fail "the confirm button did not leave the title (menu at ${menu_at:-never})"

printf 'Encounter_Start 1 0 0\n' > "$tmp/c.txt"
printf '5 press BACKSPACE\n20 touch 0 220 360\n22 untouch 0\n30 touch 1 600 440\n32 untouch 1\n' > "$tmp/battle.txt"
"$bin" --headless --frames 60 --workdir "$tmp/b" --console "$tmp/c.txt" --input "$tmp/battle.txt" \
    --trace "$tmp/b.jsonl" >/dev/null || fail "battle run exited $?"
seq=$(changes "$tmp/b.jsonl" | tr '\n' ' ')
grep -qF '31:room_battle,0,5' <<<"$seq" || fail "the touches did not open ACT: $seq"
echo "touch e2e ok"
