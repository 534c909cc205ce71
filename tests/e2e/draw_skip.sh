#!/usr/bin/env bash
# Drawing without drawing: a headless fight without screenshots rasterises nothing, yet its
# trace is byte for byte the trace of the same run with every frame drawn (--draw-all) and of
# the run with frame skip on; the player, hit without developer mode, loses HP alike in all.
source "$(dirname "$0")/lib/common.sh"

seq 40 7 2600 | sed 's/$/ press Z/' > "$tmp/in.txt"
echo 'Encounter_Start 0' > "$tmp/plain.txt"
printf 'Encounter_Start 0\nGame_SetFrameSkip 1\n' > "$tmp/skip.txt"
run() {  # name console extra-args...
    local name=$1 console=$2
    shift 2
    mkdir -p "$tmp/$name"
    "$bin" --headless --frames 2600 --workdir "$tmp/$name" --console "$tmp/$console" --input "$tmp/in.txt" \
        --trace "$tmp/$name.json" --stats "$@" > /dev/null 2> "$tmp/$name.err" || fail "$name run exited $?"
}
run headless plain.txt
run drawn plain.txt --draw-all
run skip skip.txt
grep -qx 'rasterised: 0 of 2600 frames' "$tmp/headless.err" || fail "headless: $(grep rasterised "$tmp/headless.err")"
grep -qx 'rasterised: 2600 of 2600 frames' "$tmp/drawn.err" || fail "--draw-all: $(grep rasterised "$tmp/drawn.err")"
cmp -s "$tmp/headless.json" "$tmp/drawn.json" || fail "the trace depends on rasterising"
cmp -s "$tmp/skip.json" "$tmp/drawn.json" || fail "frame skip changes the game"
grep -q '"hp":150' "$tmp/drawn.json" && grep -q '"hp":[0-9],' "$tmp/drawn.json" ||
    fail "the run never hurt the player, so it shows nothing"
# A screenshot frame is rasterised, and only that one.
"$bin" --headless --frames 300 --workdir "$tmp/headless" --screenshot "250:$tmp/s.png" --stats > /dev/null 2> "$tmp/shot.err"
grep -qx 'rasterised: 1 of 300 frames' "$tmp/shot.err" || fail "screenshot run: $(grep rasterised "$tmp/shot.err")"
echo "draw/skip e2e ok"
