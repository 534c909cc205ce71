#!/usr/bin/env bash
# Replays hold everything that changes a run and every playback is checked: a fight with
# developer mode and its speed key plays back frame for frame; a run recorded in English plays in
# its own language in a Chinese work folder, which gets its language back afterwards; a changed
# header is refused, a sealed one that ends differently is told (exit 1); a playback that leaves
# its recording stops at the first differing checkpoint and says where, with exit 1 from the
# command line and a message box in the game.
source "$(dirname "$0")/lib/common.sh"

# A replay text with its checksum line made to match what stands above it (standard CRC-32).
seal() {
    grep -v '^crc ' > "$tmp/seal.body"
    cat "$tmp/seal.body"
    echo "crc $(gzip -c < "$tmp/seal.body" | tail -c 8 | head -c 4 | od -An -tx4 | tr -d ' ')"
}
frame_of() { sed -E 's/^\{"frame":([0-9]+).*/\1/' <<<"$1"; }

# The fight from the console in English: developer mode on (B) at 100, one step faster (J) at 400,
# confirm all along, a held key, F2 at 3000.
e=$tmp/e
mkdir -p "$e"
printf 'language = english\n' > "$e/game_settings.txt"
{ seq 20 7 2900 | sed 's/$/ press Z/'; printf '100 press B\n400 press J\n700 down LEFT\n760 up LEFT\n3000 press F2\n'; } |
    sort -n > "$tmp/fight_in.txt"
"$bin" --headless --frames 3010 --workdir "$e" --console <(echo '@5 Encounter_Start 0') --input "$tmp/fight_in.txt" \
    --trace "$tmp/fight.json" > /dev/null || fail "fight run exited $?"
rep=$(ls "$e"/replays/*_fight_*.bwreplay 2> /dev/null | head -1)
[ -n "$rep" ] || fail "the fight left no replay"
grep -qx 'language english' "$rep" || fail "the replay does not name its language: $(grep '^language' "$rep")"
grep -qE '^action [0-9]+ dev$' "$rep" || fail "developer mode is not in the replay"
grep -qE '^action [0-9]+ faster$' "$rep" || fail "the speed key is not in the replay"
grep -q '"hp":150' <(sed -n 2990p "$tmp/fight.json") || fail "developer mode did not keep the soul whole"

# Played in a Chinese work folder: the run's own trace, frame for frame, up to the frame whose F2
# restarted the recorded game.
"$bin" --headless --workdir "$tmp/zh" --replay "$rep" --trace "$tmp/play.json" > /dev/null 2> "$tmp/err" ||
    fail "fight playback exited $?: $(cat "$tmp/err")"
first=$(frame_of "$(head -1 "$tmp/play.json")")
last=$(frame_of "$(tail -1 "$tmp/play.json")")
[ "$last" -eq 3000 ] || fail "the playback ended at frame $last, not with its recording (3000)"
sed -n "${first},$((last - 1))p" "$tmp/fight.json" | cmp -s - <(head -n -1 "$tmp/play.json") ||
    fail "the fight playback left the fight's trace (frames $first-$last)"

# Watch last fight in the game, in the Chinese folder: the recording plays in English, and the
# player's own language is back once the panel shows (the typed line waits for the playback).
mkdir -p "$tmp/zh/replays"
cp "$rep" "$tmp/zh/replays/"
printf '10 press Z\n80 press DOWN\n90 press DOWN\n100 press Z\n%s press DOWN\n' 110 120 130 140 150 160 170 > "$tmp/wf.txt"
printf '180 press RIGHT\n190 press Z\n' >> "$tmp/wf.txt"
out=$("$bin" --headless --frames 3400 --workdir "$tmp/zh" --input "$tmp/wf.txt" --trace "$tmp/wf.json" \
    --console <(echo '@1000 Lang_GetString "practice.watch"')) || fail "Watch last fight exited $?"
grep -q '"room":"room_battle"' <(sed -n 1000p "$tmp/wf.json") || fail "Watch last fight was not playing at frame 1000"
grep -q 'Return value: "观看"' <<<"$out" || fail "the player's language did not come back: $(grep 'Return' <<<"$out")"
grep -q '"room":"room_practice"' <(tail -1 "$tmp/wf.json") || fail "Watch last fight did not end on the panel"

# The header is summed with the rest: a changed hit count is refused as damaged (exit 2); sealed
# again, the playback ends with fewer hits than it says and is told (exit 1).
sed 's/^hits .*/hits 9999/' "$rep" > "$tmp/hits"
"$bin" --headless --workdir "$tmp/p1" --replay "$tmp/hits" > /dev/null 2> "$tmp/err"
rc=$?
[ $rc -eq 2 ] && grep -q "damaged" "$tmp/err" || fail "a changed header: exit $rc ($(cat "$tmp/err"))"
seal < "$tmp/hits" > "$tmp/hits_sealed"
"$bin" --headless --workdir "$tmp/p2" --replay "$tmp/hits_sealed" > /dev/null 2> "$tmp/err"
rc=$?
[ $rc -eq 1 ] && grep -q "the recording ended left after [0-9]* frames with 9999 hits" "$tmp/err" ||
    fail "a fight that ends otherwise than recorded: exit $rc ($(cat "$tmp/err"))"

# LEFT held for recorded frames 300-359 (the soul moves): the playback stops at the checkpoint
# after frame 300 of the recording, run frame start_frame + 299, and says so.
start=$(sed -n 's/^start_frame //p' "$rep")
sed -n 's/^demo //p' "$rep" | base64 -d > "$tmp/demo.bin"
python3 - "$tmp/demo.bin" <<'EOF'
import sys
p = sys.argv[1]
d = bytearray(open(p, 'rb').read())
for k in range(299, 359):
    d[16 + 8 * k + 1 + 2] = 1  # record k: frame rate byte, then UP, DOWN, LEFT ...
open(p, 'wb').write(d)
EOF
sed "s|^demo .*|demo $(base64 -w0 < "$tmp/demo.bin")|" "$rep" | seal > "$tmp/astray.bwreplay"
"$bin" --headless --workdir "$tmp/p3" --replay "$tmp/astray.bwreplay" --trace "$tmp/astray.json" > /dev/null 2> "$tmp/err"
rc=$?
[ $rc -eq 1 ] || fail "a playback that leaves its recording: exit $rc, not 1 ($(cat "$tmp/err"))"
grep -q "left its recording at frame $((start + 299))" "$tmp/err" || fail "where it left: $(cat "$tmp/err")"
[ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "more than one line: $(cat "$tmp/err")"
[ "$(frame_of "$(tail -1 "$tmp/astray.json")")" -le $((start + 300)) ] ||
    fail "the playback went on past the differing checkpoint: $(frame_of "$(tail -1 "$tmp/astray.json")")"

# In the game the player is told in a message box, over the practice panel.
rm -f "$tmp/zh/replays/"*
cp "$tmp/astray.bwreplay" "$tmp/zh/replays/2030-01-01_00-00-00_fight_left.bwreplay"
out=$("$bin" --headless --frames 560 --workdir "$tmp/zh" --input "$tmp/wf.txt" --console <(true) \
    --screenshot "540:$tmp/box.png") || fail "Watch of a diverging fight exited $?"
grep -qE "(at frame|回放在第) $((start + 299))" <<<"$out" || fail "no message in the game (in the player's language): $out"
[ "$($probe "$tmp/box.png" count 170 190 172 290 FFFFFF)" -ge 200 ] || fail "no message box frame on the screen"

echo "replay exact e2e ok (fight frames $first-$last with developer mode; checks stop at frame $((start + 299)))"
