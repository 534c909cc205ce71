#!/usr/bin/env bash
# Headless attack turns 1 to 4: from the battle the console jumps to each turn; confirm pages
# through its speech, developer mode keeps the player alive, and the turn must end itself and
# hand the battle the next turn number within its length.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

seq 60 4 1000 | sed 's/$/ press Z/' > "$tmp/in.txt"
echo '45 press B' >> "$tmp/in.txt"
summary=""
for n in 1 2 3 4; do
    printf '@5 Encounter_Start 0\n@40 Vesk_DebugStartTurn %s\n' "$n" > "$tmp/c$n.txt"
    mkdir -p "$tmp/d$n"
    out=$("$bin" --headless --frames 2400 --workdir "$tmp/d$n" --console "$tmp/c$n.txt" --input "$tmp/in.txt" \
        --trace "$tmp/t$n.json") || fail "turn $n run exited $?: $out"
    grep -qx "Debug: turn $n started." <<<"$out" || fail "turn $n was not started: $out"
    grep -q '"room":"room_gameover"' "$tmp/t$n.json" && fail "turn $n: the player died in developer mode"
    start=$(grep -m1 "\"battle_state\":3,.*\"turn\":$n[,}]" "$tmp/t$n.json" | sed -E 's/^\{"frame":([0-9]+).*/\1/')
    end=$(grep -m1 "\"turn\":$((n + 1))[,}]" "$tmp/t$n.json" | sed -E 's/^\{"frame":([0-9]+).*/\1/')
    [ -n "$start" ] || fail "turn $n never ran"
    [ -n "$end" ] || fail "turn $n never ended (no turn $((n + 1)) in the trace)"
    # Frames 1 to the last timeline row, plus the speech: never shorter than the timeline.
    case $n in 1) last=800 ;; 2) last=1100 ;; 3) last=860 ;; 4) last=870 ;; esac
    [ $((end - start)) -gt "$last" ] || fail "turn $n ended after only $((end - start)) frames"
    summary="$summary turn $n: $((end - start)) frames;"
done
echo "turns 1-4 e2e ok ($summary )"
