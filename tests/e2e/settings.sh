#!/usr/bin/env bash
# Headless settings screen: switch to English, music to 30 %, confirm rebound to A, back to the start
# menu and a new game started with A. The file keeps the choices and a second run starts with them;
# a damaged file gives the defaults, a notice, and is kept aside.
source "$(dirname "$0")/lib/common.sh"

# Title confirm at 10 reaches the menu at 71; Settings is the second row. On the settings screen:
# right on Language, down to Music and seven steps left, down five to Controls, into it, confirm's
# keyboard cell, then A. Cancel twice leads back to the start menu, where only A confirms now.
cat > "$tmp/in.txt" <<'IN'
10 press Z
80 press DOWN
90 press Z
100 press RIGHT
110 press DOWN
120 press LEFT
122 press LEFT
124 press LEFT
126 press LEFT
128 press LEFT
130 press LEFT
132 press LEFT
140 press DOWN
142 press DOWN
144 press DOWN
146 press DOWN
148 press DOWN
150 press Z
160 press Z
170 press A
180 press SHIFT
190 press SHIFT
196 press Z
200 press A
210 press A
220 press UP
230 press RIGHT
240 press RIGHT
250 press A
260 press RIGHT
270 press A
IN
"$bin" --headless --frames 540 --workdir "$tmp/d" --input "$tmp/in.txt" --trace "$tmp/t.json" \
  || fail "settings run exited $?"
sed -n 95p "$tmp/t.json" | grep -q '"room":"room_settings"' || fail "Settings did not open"
sed -n 192p "$tmp/t.json" | grep -q '"room":"room_menu"' || fail "cancel did not lead back to the start menu"
# 30 % is seven 3 dB steps down: -21 dB.
sed -n 200p "$tmp/t.json" | grep -q '"music_gain":0.0891250938' || fail "music gain is not 30 %: $(sed -n 200p "$tmp/t.json")"
grep -q '"room":"room_area_0"' "$tmp/t.json" || fail "the new game with the new key never reached the overworld"
f="$tmp/d/game_settings.txt"
[ -f "$f" ] || fail "no settings file"
grep -qx 'language = english' "$f" || fail "language not kept: $(cat "$f")"
grep -qx 'music = 30' "$f" || fail "music not kept"
grep -qx 'key.confirm = 65' "$f" || fail "confirm key not kept"
grep -qx 'key.cancel = 16 88' "$f" || fail "cancel keys changed"

# A second run starts with them: the gain from the first frame, English strings, A confirms on the title.
printf '@3 Lang_GetString "menu.continue"\n' > "$tmp/c.txt"
printf '10 press A\n' > "$tmp/in2.txt"
out=$("$bin" --headless --frames 80 --workdir "$tmp/d" --input "$tmp/in2.txt" --console "$tmp/c.txt" \
  --trace "$tmp/t2.json") || fail "second run exited $?"
head -1 "$tmp/t2.json" | grep -q '"music_gain":0.0891250938' || fail "second run's music gain: $(head -1 "$tmp/t2.json")"
grep -qx 'Return value: "Continue"' <<<"$out" || fail "second run is not in English: $out"
tail -1 "$tmp/t2.json" | grep -q '"room":"room_menu"' || fail "A did not confirm on the title"

# A damaged file: defaults, a notice, the file kept aside.
mkdir -p "$tmp/bad"
printf 'music = 35\nlanguage = english\n' > "$tmp/bad/game_settings.txt"
err=$("$bin" --headless --frames 3 --workdir "$tmp/bad" --trace "$tmp/t3.json" 2>&1 >/dev/null) || fail "damaged run exited $?"
grep -q 'game_settings.txt is damaged' <<<"$err" || fail "no notice for a damaged file: $err"
head -1 "$tmp/t3.json" | grep -q '"music_gain":1,' || fail "a damaged file did not give the defaults"
[ -f "$tmp/bad/game_settings.txt.damaged" ] || fail "the damaged file was not kept aside"
[ ! -f "$tmp/bad/game_settings.txt" ] || fail "the damaged file is still in place"
exit 0
