#!/usr/bin/env bash
# Screenshots of practice and replays in both languages: the start menu's Practice row, the
# practice list, the result panel of a turn-3 run, its Watch with the replay mark, the panel
# after Watch, and the list with a kept fight.
#   bash tools/practice_screenshots.sh [OUTDIR] [BIN]     (default: ./practice_shots, build/bramblewick)
set -euo pipefail
out=${1:-practice_shots}
bin=${2:-$(cd "$(dirname "$0")/.." && pwd)/build/bramblewick}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Title, down twice to Practice, confirm; turn 3 is the fourth row; confirm through its speech; a
# few moves until the soul breaks; on the result panel down to Watch.
{
    printf '10 press Z\n80 press DOWN\n90 press DOWN\n100 press Z\n110 press DOWN\n120 press DOWN\n130 press DOWN\n140 press Z\n'
    seq 200 4 1100 | sed 's/$/ press Z/'
    printf '1200 down LEFT\n1260 up LEFT\n1300 down UP\n1400 up UP\n'
    printf '1560 press DOWN\n1570 press DOWN\n1580 press DOWN\n1590 press Z\n'
} > "$work/run.txt"
# The list with a kept fight: a fight left with F2 first, then the list's Watch last fight row.
printf '10 press Z\n80 press DOWN\n90 press DOWN\n100 press Z\n%s press DOWN\n' 110 120 130 140 150 160 170 > "$work/list.txt"
echo '180 press RIGHT' >> "$work/list.txt"

for lang in 0 1; do
    name=$([ $lang = 0 ] && echo zh || echo en)
    : > "$work/lang.txt"
    [ $lang = 1 ] && printf '@3 Lang_ClearString;Lang_ClearSprite;Lang_ClearFont\n@3 Lang_LoadString 1;Lang_LoadSprite 1;Lang_LoadFont 1\n' > "$work/lang.txt"
    "$bin" --headless --frames 3160 --workdir "$work/$name" --input "$work/run.txt" --console "$work/lang.txt" \
        --screenshot "95:$out/menu_$name.png" --screenshot "125:$out/list_$name.png" \
        --screenshot "1550:$out/result_$name.png" --screenshot "2000:$out/watch_$name.png" \
        --screenshot "3150:$out/result_watched_$name.png" > /dev/null
    { cat "$work/lang.txt"; echo '@5 Encounter_Start 0'; } > "$work/fight.txt"
    "$bin" --headless --frames 320 --workdir "$work/$name" --console "$work/fight.txt" --input <(echo '300 press F2') > /dev/null
    "$bin" --headless --frames 200 --workdir "$work/$name" --input "$work/list.txt" --console "$work/lang.txt" \
        --screenshot "195:$out/list_fight_$name.png" > /dev/null
done
ls "$out"
