#!/usr/bin/env bash
# Vesk_DebugFinalPhase leaves the fight as the real fight stands at that frame of the last phase,
# wherever it jumps from: from turn 3 with a theme playing, and from the sea phase's mirrored
# stretch (blue soul, rain, platforms, hands). Both land in the same field (objects, soul, board,
# an unmirrored view), and the music heard is the last phase's track at its place, alone, sample
# for sample as the mixer plays it. Effects are off in the settings so the capture is the music.
source "$(dirname "$0")/lib/common.sh"
dump=$(dirname "$bin")/tests/bw_wav_dump
assets=$(dirname "$bin")/assets/audio
at=2400

mkdir -p "$tmp/turn" "$tmp/sea"
for d in turn sea; do printf 'sound = 0\n' > "$tmp/$d/game_settings.txt"; done
{ echo 'Encounter_Start 0'; echo '@20 Vesk_DebugStartTurn 3'; echo '@25 BGM_Play 5 "spq" 1';
  echo "@300 Vesk_DebugFinalPhase $at"; } > "$tmp/turn/c.txt"
: > "$tmp/turn/in.txt"
# The sea phase: the speech paged through, the pendulum phase, then 1300 frames of the sea.
{ echo 'Encounter_Start 0'; echo '@20 Vesk_DebugStartTurn 8'; seq 700 5 4300 | sed 's/^/@/; s/$/ Player_Heal 999/';
  echo "@4300 Vesk_DebugFinalPhase $at"; } > "$tmp/sea/c.txt"
seq 60 4 690 | sed 's/$/ press Z/' > "$tmp/sea/in.txt"
run() {  # name jump-frame
    "$bin" --headless --frames $(($2 + 100)) --workdir "$tmp/$1" --console "$tmp/$1/c.txt" --input "$tmp/$1/in.txt" \
        --trace "$tmp/$1/t.jsonl" --audio "$tmp/$1/a.wav" --screenshot "$(($2 - 1)):$tmp/$1/before.png" \
        --screenshot "$(($2 + 100)):$tmp/$1/after.png" > "$tmp/$1/out.txt" || fail "$1: run exited $?"
}
run turn 300
run sea 4300
grep '"frame":4299,' "$tmp/sea/t.jsonl" | grep -qF '"soul":"battle_soul_blue_down' || fail "the sea run was not in its blue stretch"
# What a frame of the trace says about the field.
field() { grep "\"frame\":$2," "$tmp/$1/t.jsonl" | grep -oE '"(instances|soul|board|music|final_phase|final_time)":("[^"]*"|[-0-9.]+)' | tr '\n' ' '; }
a=$(field turn 400)
b=$(field sea 4400)
[ "$a" = "$b" ] || fail "the two jumps leave different fields: $a / $b"
grep -qF '"soul":"battle_soul_red' <<<"$a" || fail "not the red soul: $a"
grep -qF "\"final_phase\":2 \"final_time\":$((at + 100))" <<<"$a" || fail "not the last phase at $((at + 100)): $a"
grep -qF '"board":"320 320 65 65 100 100"' <<<"$a" || fail "the board is not where the phase has it: $a"
grep -qF '"music":"spq_4@41.18"' <<<"$a" || fail "the track is not at its place: $a"
# The view is not mirrored: the composure gauge stands at the left, as before the sea turned it.
left=$("$probe" "$tmp/sea/after.png" bright 55 70 85 220)
right=$("$probe" "$tmp/sea/after.png" bright 555 70 585 220)
[ "$left" -gt "$right" ] || fail "the view is still mirrored (gauge pixels left $left, right $right)"
# Heard: the last phase's track alone from (at - 30) / 60 s, the same samples in both runs.
"$dump" --heard "$assets" spq_4 "$tmp/ref.wav" > /dev/null 2>&1 || fail "no reference rendering"
off() { echo $((44 + $1 * 800 * 4)); }
cmp -s -n $((90 * 800 * 4)) -i "$(off 310):$(off $((at - 30 + 10)))" "$tmp/turn/a.wav" "$tmp/ref.wav" ||
    fail "from turn 3 something else is heard besides the last phase's track"
cmp -s -n $((90 * 800 * 4)) -i "$(off 4310):$(off $((at - 30 + 10)))" "$tmp/sea/a.wav" "$tmp/ref.wav" ||
    fail "from the sea something else is heard besides the last phase's track"
echo "final phase jump e2e ok"
