#!/usr/bin/env bash
# Calm effects change only what is drawn. A stretch of the last phase's cannon storm gives the same
# trace with them on as off, while its beams are drawn dim (no beam pixel near white) and the
# flash counter finds no second over the limit where it finds some as made; a fight recorded
# with them off plays back, checked at every checkpoint, with them on.
source "$(dirname "$0")/lib/common.sh"
count=$(dirname "$bin")/tests/bw_flash_count

# The storm: the last phase from frame 2650 on (cannon rings every 8 frames from 2700), HP topped up.
{ echo 'Encounter_Start 0'; echo '@20 Vesk_DebugStartTurn 3'; echo '@300 Vesk_DebugFinalPhase 2650';
  seq 300 5 760 | sed 's/^/@/; s/$/ Player_Heal 999/'; } > "$tmp/storm.txt"
: > "$tmp/none.txt"
for calm in 0 1; do
    mkdir -p "$tmp/$calm"
    printf 'calm_effects = %s\n' "$calm" > "$tmp/$calm/game_settings.txt"
    "$bin" --headless --frames 700 --workdir "$tmp/$calm" --console "$tmp/storm.txt" --trace "$tmp/$calm/t.jsonl" \
        --screenshot "600:$tmp/$calm/beams.png" > /dev/null || fail "storm run (calm $calm) exited $?"
done
cmp -s "$tmp/0/t.jsonl" "$tmp/1/t.jsonl" || fail "calm effects changed the trace: $(diff "$tmp/0/t.jsonl" "$tmp/1/t.jsonl" | head -2)"
white_off=$("$probe" "$tmp/0/beams.png" bright 220 140 420 340 230)
white_on=$("$probe" "$tmp/1/beams.png" bright 220 140 420 340 230)
[ "$white_off" -gt 4000 ] || fail "the storm frame shows no beams as made ($white_off white pixels)"
[ "$white_on" -lt $((white_off / 4)) ] || fail "calm beams are still white ($white_on against $white_off pixels)"
# Counted strictly (whatever moves flashes where it passes), the storm as made goes over the limit
# and calm does not.
"$count" --calm 0 --strict --frames 700 --console "$tmp/storm.txt" --input "$tmp/none.txt" --quiet > "$tmp/count0.txt"
[ $? -eq 3 ] || fail "the storm as made does not count as flashing: $(cat "$tmp/count0.txt")"
"$count" --calm 1 --strict --frames 700 --console "$tmp/storm.txt" --input "$tmp/none.txt" --quiet > "$tmp/count1.txt" ||
    fail "the calm storm flashes over the limit: $(cat "$tmp/count1.txt")"

# A fight recorded as made (F2 at 1500 ends it and keeps its replay), played back calm.
{ seq 20 7 1450 | sed 's/$/ press Z/'; echo '1500 press F2'; } > "$tmp/fight_in.txt"
"$bin" --headless --frames 1510 --workdir "$tmp/0" --console <(echo '@5 Encounter_Start 0') --input "$tmp/fight_in.txt" \
    > /dev/null || fail "fight run exited $?"
rep=$(ls "$tmp"/0/replays/*_fight_*.bwreplay 2> /dev/null | head -1)
[ -n "$rep" ] || fail "the fight left no replay"
"$bin" --headless --workdir "$tmp/1" --replay "$rep" > /dev/null 2> "$tmp/err" ||
    fail "the calm playback left its recording (exit $?): $(cat "$tmp/err")"
echo "calm effects e2e ok (white pixels $white_off as made, $white_on calm)"
