#!/usr/bin/env bash
# Replay files: four games ending together in one work folder keep all four replays; a replay that
# cannot be written (replays/ a file, or a link out of the work folder) is told once on standard
# error and in the game, and the game goes on; temporary files that a killed save left in
# replays/ go at the next start, but only the game's own and none of a game still running.
source "$(dirname "$0")/lib/common.sh"

# A fight from the console, left with F2 at frame 100 (and, with two, again at frame 300; Z every
# ten frames closes the message box, which comes 30 frames after the fight ends).
printf '100 press F2\n' > "$tmp/one.txt"
{ echo '100 press F2'; seq 110 10 290 | sed 's/$/ press Z/'; echo '300 press F2'; } > "$tmp/two.txt"

d=$tmp/d
mkdir -p "$d"
for k in 1 2 3 4; do
    "$bin" --headless --frames 110 --workdir "$d" --console <(echo '@5 Encounter_Start 0') --input "$tmp/one.txt" \
        > /dev/null 2> "$tmp/err$k" &
done
wait
n=$(ls "$d/replays" | grep -c '_fight_left.*\.bwreplay$')
[ "$n" -eq 4 ] || fail "four games kept $n replays: $(ls "$d/replays")"
[ -z "$(ls "$d/replays" | grep -v '\.bwreplay$')" ] || fail "temporary files were left: $(ls "$d/replays")"
for f in "$d"/replays/*; do
    "$bin" --headless --workdir "$tmp/play" --replay "$f" > /dev/null 2>&1 || fail "$(basename "$f") does not play"
done

# replays/ is a file, or a link out of the work folder: told once, in the game and on standard
# error, though two fights end; the file and what the link points at stay as they were.
mkdir -p "$tmp/f" "$tmp/l" "$tmp/outside"
echo mine > "$tmp/f/replays"
ln -s "$tmp/outside" "$tmp/l/replays"
for w in f l; do
    out=$("$bin" --headless --frames 320 --workdir "$tmp/$w" --input "$tmp/two.txt" \
        --console <(printf '@5 Encounter_Start 0\n@220 Encounter_Start 0\n') 2> "$tmp/err") || fail "$w: exit $?"
    [ "$(grep -c 'replay could not be written' "$tmp/err")" -eq 1 ] || fail "$w: standard error says: $(cat "$tmp/err")"
    [ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "$w: more on standard error: $(cat "$tmp/err")"
    [ "$(grep -c 'Replay: a replay could not be written' <<<"$out")" -eq 2 ] || fail "$w: console: $out"
    # The message box's lines reach the console too, its reason on a line of its own.
    [ "$(grep -cx '"replays" in the work folder is not a folder of its own' <<<"$out")" -eq 1 ] ||
        fail "$w: no message box in the game: $out"
done
[ "$(cat "$tmp/f/replays")" = mine ] || fail "the file named replays changed"
[ -z "$(ls "$tmp/outside")" ] || fail "a replay was written through the link: $(ls "$tmp/outside")"

# Temporary files at start: a killed game's go; a running game's, another program's and the
# replays themselves stay.
r=$tmp/r/replays
mkdir -p "$r"
true &
dead=$!
wait $dead
touch "$r/2026-01-01_00-00-00_fight_left.bwreplay.tmp$dead-0" "$r/2026-01-01_00-00-00_turn3_broken_2.bwreplay.tmp$dead-7" \
      "$r/2026-01-01_00-00-01_fight_left.bwreplay.tmp$$-0" "$r/notes.tmp$dead-0" "$r/2026-01-01_00-00-00_fight_left.bwreplay"
"$bin" --headless --frames 2 --workdir "$tmp/r" > /dev/null || fail "start with temporary files exited $?"
left=$(ls "$r" | tr '\n' ' ')
[ "$left" = "2026-01-01_00-00-00_fight_left.bwreplay 2026-01-01_00-00-01_fight_left.bwreplay.tmp$$-0 notes.tmp$dead-0 " ] ||
    fail "after start replays/ holds: $left"

echo "replay files e2e ok (4 of 4 kept; failures told once; stale temporary files cleaned)"
