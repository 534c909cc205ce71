#!/usr/bin/env bash
# Practice of turn 3 from the start menu with keys only: the soul breaks, the result panel
# appears (never the game-over room), the saved counters stay as they were, the run is kept as a
# replay among the newest 20, Watch plays it again, and --replay plays it headless with a trace
# equal byte for byte to the run's own. Damaged and foreign replays are refused with exit 2.
source "$(dirname "$0")/lib/common.sh"

d=$tmp/d
mkdir -p "$d/replays"
printf '3\n4\n' > "$d/dravik.sav"
printf '1\n0\n0\n' > "$d/dravikndtg.sav"
cp "$d/dravik.sav" "$tmp/counters.before"
cp "$d/dravikndtg.sav" "$tmp/cleared.before"
for k in $(seq -w 1 21); do echo old > "$d/replays/2000-01-01_00-00-${k}_turn1_broken.bwreplay"; done

# Title, Practice, turn 3 (left column, fourth row); confirm through the speech; a few moves.
{
    printf '10 press Z\n80 press DOWN\n90 press DOWN\n100 press Z\n110 press DOWN\n120 press DOWN\n130 press DOWN\n140 press Z\n'
    seq 200 4 1100 | sed 's/$/ press Z/'
    printf '1200 down LEFT\n1260 up LEFT\n1300 down UP\n1400 up UP\n'
    # On the result panel: down to Watch, confirm.
    printf '1560 press DOWN\n1570 press DOWN\n1580 press DOWN\n1590 press Z\n'
} > "$tmp/in.txt"
"$bin" --headless --frames 3100 --workdir "$d" --input "$tmp/in.txt" --trace "$tmp/run.json" > /dev/null ||
    fail "practice run exited $?"
grep -q '"room":"room_gameover"' "$tmp/run.json" && fail "practice used the game-over room"
cmp -s "$d/dravik.sav" "$tmp/counters.before" || fail "practice changed dravik.sav: $(tr '\n' ' ' < "$d/dravik.sav")"
cmp -s "$d/dravikndtg.sav" "$tmp/cleared.before" || fail "practice changed dravikndtg.sav"

# A run is the same run every time: its seed comes from the generator, not the clock.
"$bin" --headless --frames 3100 --workdir "$tmp/again" --input "$tmp/in.txt" --trace "$tmp/again.json" > /dev/null ||
    fail "second practice run exited $?"
cmp -s "$tmp/run.json" "$tmp/again.json" || fail "two practice runs with the same keys differ"

# A restart (F2) out of practice is not counted either.
printf '10 press Z\n80 press DOWN\n90 press DOWN\n100 press Z\n110 press Z\n200 press F2\n' > "$tmp/f2.txt"
"$bin" --headless --frames 260 --workdir "$d" --input "$tmp/f2.txt" --trace "$tmp/f2.json" > /dev/null || fail "F2 run exited $?"
grep -q '"room":"room_logo"' <(sed -n '202,260p' "$tmp/f2.json") || fail "F2 did not restart the game"
cmp -s "$d/dravik.sav" "$tmp/counters.before" || fail "F2 in practice changed dravik.sav: $(tr '\n' ' ' < "$d/dravik.sav")"

rooms=$(grep -o '"room":"[a-z_]*"' "$tmp/run.json" | uniq | sed 's/"room"://; s/"//g' | tr '\n' ' ')
[ "$rooms" = "room_init room_logo room_menu room_practice room_battle room_practice room_battle room_practice " ] ||
    fail "rooms of the run: $rooms (expected the list, turn 3, the result panel, Watch, the panel again)"

new=$(ls "$d/replays" | grep -v '^2000-')
[ "$(echo "$new" | wc -l)" -eq 1 ] || fail "expected one new replay (Watch records nothing), got: $new"
case $new in *_turn3_broken.bwreplay) ;; *) fail "replay name $new does not say attack and result" ;; esac
[ "$(ls "$d/replays" | wc -l)" -eq 20 ] || fail "replays/ holds $(ls "$d/replays" | wc -l) files, not the newest 20"
[ -e "$d/replays/2000-01-01_00-00-01_turn1_broken.bwreplay" ] && fail "the oldest replay was kept"
rep=$d/replays/$new
grep -qx "version v$("$bin" --version | awk '{print $2}')" "$rep" || fail "no game version in the replay header"
grep -qx 'entry 3' "$rep" || fail "the replay does not name turn 3"

# Headless playback: its trace is the run's own for the frames it covers.
"$bin" --headless --workdir "$tmp/p" --replay "$rep" --trace "$tmp/play.json" > /dev/null 2> "$tmp/err" ||
    fail "playback exited $?: $(cat "$tmp/err")"
first=$(head -1 "$tmp/play.json" | sed -E 's/^\{"frame":([0-9]+).*/\1/')
last=$(tail -1 "$tmp/play.json" | sed -E 's/^\{"frame":([0-9]+).*/\1/')
[ "$first" = "$(sed -n 's/^start_frame //p' "$rep")" ] || fail "playback starts at frame $first"
sed -n "${first},${last}p" "$tmp/run.json" > "$tmp/run_span.json"
cmp "$tmp/run_span.json" "$tmp/play.json" || fail "the playback's trace differs from the run's (frames $first-$last)"
# Watch inside the game replays the same frames.
watch=$(grep -n '"room":"room_battle"' "$tmp/run.json" | awk -F: 'NR > 1 && $1 != prev + 1 { print $1 } { prev = $1 }')
[ -n "$watch" ] || fail "Watch never returned to the battle"
sed -n "${watch},$((watch + last - first))p" "$tmp/run.json" | sed -E 's/^\{"frame":[0-9]+,//' > "$tmp/watch_body"
sed -E 's/^\{"frame":[0-9]+,//' "$tmp/play.json" > "$tmp/play_body"
cmp -s "$tmp/watch_body" "$tmp/play_body" || fail "Watch played the run differently"

# A fight (started from the console, played with confirm and a held key, left with F2) is kept
# as a fight replay; --replay plays it with the run's own trace, and the practice list's Watch
# last fight plays it in the game.
f=$tmp/f
{ seq 20 7 2900 | sed 's/$/ press Z/'; printf '700 down LEFT\n760 up LEFT\n3000 press F2\n'; } | sort -n > "$tmp/fight_in.txt"
"$bin" --headless --frames 3010 --workdir "$f" --console <(echo '@5 Encounter_Start 0') --input "$tmp/fight_in.txt" \
    --trace "$tmp/fight.json" > /dev/null || fail "fight run exited $?"
frep=$(ls "$f"/replays/*_fight_*.bwreplay 2> /dev/null | head -1)
[ -n "$frep" ] || fail "the fight left no replay: $(ls "$f/replays" 2>&1)"
grep -qx 'mode fight' "$frep" || fail "the fight replay does not say it is a fight"
"$bin" --headless --workdir "$tmp/fp" --replay "$frep" --trace "$tmp/fight_play.json" > /dev/null 2> "$tmp/err" ||
    fail "fight playback exited $?: $(cat "$tmp/err")"
ff=$(head -1 "$tmp/fight_play.json" | sed -E 's/^\{"frame":([0-9]+).*/\1/')
fl=$(tail -1 "$tmp/fight_play.json" | sed -E 's/^\{"frame":([0-9]+).*/\1/')
[ $((fl - ff)) -gt 1000 ] || fail "the fight playback covers only frames $ff-$fl"
sed -n "${ff},${fl}p" "$tmp/fight.json" | cmp -s - "$tmp/fight_play.json" ||
    fail "the fight playback's trace differs from the fight's (frames $ff-$fl)"
printf '10 press Z\n80 press DOWN\n90 press DOWN\n100 press Z\n%s press DOWN\n' 110 120 130 140 150 160 170 > "$tmp/wf.txt"
printf '180 press RIGHT\n190 press Z\n' >> "$tmp/wf.txt"
"$bin" --headless --frames 400 --workdir "$f" --input "$tmp/wf.txt" --trace "$tmp/wf.json" > /dev/null || fail "Watch last fight exited $?"
[ "$(sed -n 200p "$tmp/wf.json" | grep -o '"room":"[a-z_]*"')" = '"room":"room_battle"' ] ||
    fail "Watch last fight did not play the fight"

# A kept fight replay damaged on disk is not played: a message box says why, and the list stays.
sed -i 's/^hits .*/hits x/' "$frep"
out=$("$bin" --headless --frames 260 --workdir "$f" --input "$tmp/wf.txt" --console <(true) --trace "$tmp/wf2.json" \
    --screenshot "230:$tmp/box.png") || fail "Watch of a damaged fight exited $?"
# The box says so in the player's language; the console line keeps the reason.
grep -q "^Practice: .*damaged replay" <<<"$out" || fail "no reason for a damaged fight replay: $out"
grep -q "$(sed -n 's/^"msg.replay.unplayable" = "[^&]*&\(.*\)"$/\1/p' "$(dirname "$0")/../../locale/chinese/strings/ui.txt")" <<<"$out" ||
    fail "no message for a damaged fight replay: $out"
grep -q '"room":"room_battle"' "$tmp/wf2.json" && fail "a damaged fight replay was played"
# The box dims the list (its title is no longer white) and its white frame stands at x 170-172.
[ "$($probe "$tmp/box.png" count 250 25 390 65 FFFFFF)" = 0 ] || fail "the list is not dimmed under a message box"
[ "$($probe "$tmp/box.png" count 170 185 172 294 FFFFFF)" = 330 ] || fail "no message box frame on the screen"

# Refusals: exit 2 with a one-line reason.
# A replay text with its checksum line made to match what stands above it (standard CRC-32).
seal() {
    grep -v '^crc ' > "$tmp/seal.body"
    cat "$tmp/seal.body"
    echo "crc $(gzip -c < "$tmp/seal.body" | tail -c 8 | head -c 4 | od -An -tx4 | tr -d ' ')"
}
refuse() {
    local name=$1 want=$2
    out=$("$bin" --headless --frames 5 --workdir "$tmp/p" --replay "$tmp/$name" 2>&1 > /dev/null)
    rc=$?
    [ $rc -eq 2 ] || fail "$name replay: exit $rc, not 2"
    grep -q "$want" <<<"$out" || fail "$name replay: message '$out' does not say '$want'"
}
sed 's/^version .*/version v9.9.9/' "$rep" > "$tmp/foreign"
refuse foreign "made by version v9.9.9"
# One letter of the input data changed, the file cut short, a header value out of range.
awk '/^demo /{ c = substr($0, 40, 1); $0 = substr($0, 1, 39) (c == "A" ? "B" : "A") substr($0, 41) } { print }' "$rep" > "$tmp/flipped"
refuse flipped "damaged"
head -c 300 "$rep" > "$tmp/cut"
refuse cut "damaged"
sed 's/^difficulty .*/difficulty 7/' "$rep" > "$tmp/range"
refuse range "damaged"
printf 'hello\n' > "$tmp/other"
refuse other "not a replay"
# A recording cut short behind a matching checksum plays, runs out before its run ends, and the
# playback stops at once with exit 1 and says so (instead of waiting for input that never comes).
sed -n 's/^demo //p' "$rep" | base64 -d > "$tmp/demo.bin"
{ head -c 12 "$tmp/demo.bin"; printf '\x64\x00\x00\x00'; tail -c +17 "$tmp/demo.bin" | head -c $((100 * 8)); } > "$tmp/cut.bin"
# 100 frames keep one checkpoint (the one taken as frame 61 begins).
sed -n 's/^checks 60 //p' "$rep" | base64 -d | head -c 4 > "$tmp/cut.checks"
sed "s|^demo .*|demo $(base64 -w0 < "$tmp/cut.bin")|; s|^checks .*|checks 60 $(base64 -w0 < "$tmp/cut.checks")|" "$rep" |
    seal > "$tmp/short"
out=$("$bin" --headless --frames 20000 --workdir "$tmp/p" --replay "$tmp/short" --trace "$tmp/short.json" 2>&1 > /dev/null)
rc=$?
[ $rc -eq 1 ] || fail "short replay: exit $rc, not 1 ($out)"
grep -q "100 recorded frames ran out before the run ended" <<<"$out" || fail "short replay: message '$out'"
[ "$(wc -l < "$tmp/short.json")" -le 100 ] || fail "short replay: traced past its recording"

echo "practice replay e2e ok (frames $first-$last replayed byte for byte; refusals exit 2)"
