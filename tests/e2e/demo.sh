#!/usr/bin/env bash
# Headless demo: a battle recorded from the console (confirm through FIGHT, a held LEFT in the menu)
# is saved to the demo file; a second run with no input of its own plays it back and the player
# sees the same battle: the same states frame by frame and the same pictures under the demo marks.
source "$(dirname "$0")/lib/common.sh"

{
    echo 'Encounter_Start 1 0 0'
    for i in 0 1 2 3 4 5; do echo "@3 Demo_AddInput $i"; done
    echo '@3 Demo_StartRecording'
    echo '@300 Demo_StopRecording'
    echo '@301 Flag_Save 5'
} > "$tmp/rec.txt"
printf '60 press Z\n70 press Z\n80 press Z\n200 down LEFT\n240 up LEFT\n' > "$tmp/in.txt"
"$bin" --headless --frames 305 --workdir "$tmp/d" --console "$tmp/rec.txt" --input "$tmp/in.txt" \
    --trace "$tmp/rec.jsonl" --screenshot "75:$tmp/rec_aim.png" --screenshot "220:$tmp/rec_menu.png" >/dev/null ||
    fail "recording run exited $?"
[ -s "$tmp/d/bramblewick_engine./flag/demo/0" ] || fail "no demo file written"

printf 'Encounter_Start 1 0 0\n@2 Flag_Load 5\n@3 Demo_StartPlaying\n' > "$tmp/play.txt"
"$bin" --headless --frames 305 --workdir "$tmp/d" --console "$tmp/play.txt" --trace "$tmp/play.jsonl" \
    --screenshot "75:$tmp/play_aim.png" --screenshot "220:$tmp/play_menu.png" >/dev/null || fail "playback run exited $?"
# Frame by frame the same battle (the instance count differs by the recorder and the player).
strip() { sed -n '3,299p' "$1" | sed -E 's/"instances":[0-9]+,//'; }
cmp -s <(strip "$tmp/rec.jsonl") <(strip "$tmp/play.jsonl") ||
    fail "the playback went its own way: $(diff <(strip "$tmp/rec.jsonl") <(strip "$tmp/play.jsonl") | head -4)"
grep -qF '"menu":2' "$tmp/play.jsonl" || fail "the playback never reached the aim bar"
grep -qF '"turn":1' "$tmp/play.jsonl" || fail "the playback never finished the FIGHT"
# The same pictures below the demo's marks at the top.
for s in aim menu; do
    [ "$($probe "$tmp/rec_$s.png" diff "$tmp/play_$s.png" 0 130 639 479)" = 0 ] || fail "the $s screens differ"
done
[ "$($probe "$tmp/rec_aim.png" diff "$tmp/rec_menu.png" 0 130 639 479)" -gt 1000 ] || fail "the two moments look alike"
echo "demo e2e ok"
