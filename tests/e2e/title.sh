#!/usr/bin/env bash
# Headless title screen: O opens the settings panel, clicks on UP rewrite the difficulty file,
# confirm reaches the start menu 60 frames later however often it is pressed.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$tmp/d"
cat > "$tmp/in.txt" <<'IN'
20 press O
150 mouse 500 95
160 mousedown left
161 mouseup left
170 mousedown left
171 mouseup left
180 mousedown left
181 mouseup left
190 mousedown left
191 mouseup left
IN
"$bin" --headless --frames 200 --workdir "$tmp/d" --input "$tmp/in.txt" --trace "$tmp/t.json" \
  --screenshot "210:$tmp/never.png" --screenshot "200:$tmp/panel.png" || fail "panel run exited $?"
[ "$(tr -d '\n ' < "$tmp/d/draviknd.sav")" = "2" ] || fail "draviknd.sav holds '$(cat "$tmp/d/draviknd.sav")'"
[ -s "$tmp/panel.png" ] || fail "no panel screenshot"
ls "$tmp/d" | grep -q tmp && fail "a temporary file was left behind"

printf '1\n' > "$tmp/d/draviknd.sav"
printf '30 press O\n140 mouse 500 95\n150 mousedown left\n151 mouseup left\n' > "$tmp/in1.txt"
"$bin" --headless --frames 160 --workdir "$tmp/d" --input "$tmp/in1.txt" || fail "second run exited $?"
[ "$(tr -d '\n ' < "$tmp/d/draviknd.sav")" = "2" ] || fail "second run: '$(cat "$tmp/d/draviknd.sav")'"

printf '10 press Z\n20 press Z\n30 press ENTER\n65 press Z\n' > "$tmp/in2.txt"
"$bin" --headless --frames 120 --workdir "$tmp/d2" --input "$tmp/in2.txt" --trace "$tmp/t2.json" || fail "confirm run exited $?"
first=$(grep -n '"room":"room_menu"' "$tmp/t2.json" | head -1 | cut -d: -f1)
[ "$first" = "71" ] || fail "start menu first reached at frame '$first', expected 71"
[ "$(grep -c '"room":"room_logo"' "$tmp/t2.json")" -eq 69 ] || fail "the title room was entered more than once"
exit 0
