#!/usr/bin/env bash
# A restart brings the fight's music back: the final turn fades the theme out, and after F2 (or
# after the ending restarts the game) the next fight's opening still ends in the theme, heard in
# the mixer's output; so does the next practice run after practising the final turn. Effects are
# turned off in the settings, so what is heard is the music.
source "$(dirname "$0")/lib/common.sh"
dump=$(dirname "$bin")/tests/bw_wav_dump

# Confirm and skip through a fight's opening speeches from frame $1 to $2.
confirm() { for f in $(seq "$1" 6 "$2"); do printf '%d press Z\n%d press X\n' "$f" "$((f + 3))"; done; }
# The loudness (LUFS, integrated) of seconds $2 .. $3 of capture $1.
lufs() { "$dump" --measure "$1" "$2" "$3" | sed -E 's/^integrated (-?[0-9.]+) LUFS.*/\1/'; }
# The first frame of trace $1 after the restart at which the opening has handed over to turn 1.
second_turn1() { awk '/"room":"room_logo"/ { seen = 1 } seen && /"turn":1,/ { sub(/^\{"frame":/, ""); sub(/,.*/, ""); print; exit }' "$1"; }

for way in f2 ending practice; do
    mkdir -p "$tmp/$way"
    printf 'sound = 0\n' > "$tmp/$way/game_settings.txt"
    if [ $way = f2 ]; then
        # First fight: through the opening into the theme, then the final turn, then F2.
        { echo 'Encounter_Start 0'; echo '@1300 Vesk_DebugStartTurn 8'; echo '@1700 Encounter_Start 0'; } > "$tmp/$way/c.txt"
        { confirm 20 1250; echo '1650 press F2'; confirm 1720 3100; } > "$tmp/$way/in.txt"
        frames=3400
    elif [ $way = practice ]; then
        # Practice: the final turn (its speech fades the theme), the soul broken, "another", turn 2.
        echo '@900 Player_Hurt 9999' > "$tmp/$way/c.txt"
        { printf '10 press Z\n80 press DOWN\n90 press DOWN\n100 press Z\n110 press RIGHT\n120 press DOWN\n130 press DOWN\n140 press Z\n'
          seq 200 6 800 | sed 's/$/ press Z/'; printf '1150 press DOWN\n1170 press Z\n1200 press LEFT\n1220 press Z\n'; } > "$tmp/$way/in.txt"
        frames=1700
    else
        # The last phase near its end: the theme faded, the ending restarts the game at its frame 5600.
        { echo 'Encounter_Start 0'; echo '@20 Vesk_DebugStartTurn 8'; echo '@300 Vesk_DebugFinalPhase 5380';
          echo '@600 Encounter_Start 0'; } > "$tmp/$way/c.txt"
        confirm 620 2000 > "$tmp/$way/in.txt"
        frames=2300
    fi
    "$bin" --headless --frames $frames --workdir "$tmp/$way" --console "$tmp/$way/c.txt" --input "$tmp/$way/in.txt" \
        --audio "$tmp/$way/a.wav" --trace "$tmp/$way/t.jsonl" > "$tmp/$way/out.txt" || fail "$way: run exited $?"
    grep -qF '"turn":8' "$tmp/$way/t.jsonl" || fail "$way: the final turn never started"
    if [ $way = practice ]; then
        grep -qF '"turn":2,' "$tmp/$way/t.jsonl" || fail "practice: turn 2 never started"
        f=$(grep -m1 '"turn":2,' "$tmp/$way/t.jsonl" | sed -E 's/^\{"frame":([0-9]+).*/\1/')
    else
        f=$(second_turn1 "$tmp/$way/t.jsonl")
    fi
    [ -n "$f" ] || fail "$way: the second fight never left its opening"
    from=$(awk -v f="$f" 'BEGIN { printf "%.3f", (f + 30) / 60 }')
    to=$(awk -v f="$f" 'BEGIN { printf "%.3f", (f + 270) / 60 }')
    heard=$(lufs "$tmp/$way/a.wav" "$from" "$to")
    awk -v l="$heard" 'BEGIN { exit !(l > -40) }' || fail "$way: the second fight's theme is silent ($heard LUFS from ${from}s)"
done
echo "sound restart e2e ok"
