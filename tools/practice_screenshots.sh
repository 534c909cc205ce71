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
# few moves until the soul breaks. Each language's speech lasts its own time, so the frames of the
# result panel and of the watched run's end are read from a first run's trace.
{
    printf '10 press Z\n80 press DOWN\n90 press DOWN\n100 press Z\n110 press DOWN\n120 press DOWN\n130 press DOWN\n140 press Z\n'
    seq 200 4 1800 | sed 's/$/ press Z/'
    printf '1200 down LEFT\n1260 up LEFT\n1300 down UP\n1400 up UP\n'
} > "$work/run.txt"
# The frames at which the practice room opens after the first battle (the result panel), in trace $1.
panels() { grep -n '"room":"room_practice"' "$1" | awk -F: 'NR > 1 && $1 != prev + 1 { print $1 } { prev = $1 }'; }
# The list with a kept fight: a fight left with F2 first, then the list's Watch last fight row.
printf '10 press Z\n80 press DOWN\n90 press DOWN\n100 press Z\n%s press DOWN\n' 110 120 130 140 150 160 170 > "$work/list.txt"
echo '180 press RIGHT' >> "$work/list.txt"

for lang in 0 1; do
    name=$([ $lang = 0 ] && echo zh || echo en)
    : > "$work/lang.txt"
    [ $lang = 1 ] && printf '@3 Lang_ClearString;Lang_ClearSprite;Lang_ClearFont\n@3 Lang_LoadString 1;Lang_LoadSprite 1;Lang_LoadFont 1\n' > "$work/lang.txt"
    "$bin" --headless --frames 4000 --workdir "$work/$name.1" --input "$work/run.txt" --console "$work/lang.txt" \
        --trace "$work/$name.1.json" > /dev/null
    result=$(panels "$work/$name.1.json" | head -1)
    [ -n "$result" ] || { echo "the turn-3 run never reached its result panel" >&2; exit 1; }
    # (The battle's last frames are drawn too: headless, only a drawn frame leaves the panel its
    # frozen battle screen.) The run's own keys (none left over for the panel), then on the result panel down to Watch, confirm.
    { awk -v r="$result" '$1 < r' "$work/run.txt"; for k in 1 2 3; do echo "$((result + 10 * k)) press DOWN"; done
      echo "$((result + 40)) press Z"; } > "$work/watch.txt"
    "$bin" --headless --frames $((2 * result + 200)) --workdir "$work/$name.2" --input "$work/watch.txt" \
        --console "$work/lang.txt" --trace "$work/$name.2.json" > /dev/null
    watched=$(panels "$work/$name.2.json" | sed -n 2p)
    [ -n "$watched" ] || { echo "the watched run never reached its result panel" >&2; exit 1; }
    "$bin" --headless --frames $((watched + 20)) --workdir "$work/$name" --input "$work/watch.txt" --console "$work/lang.txt" \
        --screenshot "95:$out/menu_$name.png" --screenshot "105:$out/list_$name.png" \
        --screenshot "$((result + 5)):$out/result_$name.png" --screenshot "$((result + 500)):$out/watch_$name.png" \
        --screenshot "$((watched + 10)):$out/result_watched_$name.png" \
        --screenshot "$((result - 1)):$work/last.png" --screenshot "$((watched - 1)):$work/last.png" > /dev/null
    { cat "$work/lang.txt"; echo '@5 Encounter_Start 0'; } > "$work/fight.txt"
    "$bin" --headless --frames 320 --workdir "$work/$name" --console "$work/fight.txt" --input <(echo '300 press F2') > /dev/null
    "$bin" --headless --frames 200 --workdir "$work/$name" --input "$work/list.txt" --console "$work/lang.txt" \
        --screenshot "195:$out/list_fight_$name.png" > /dev/null
done
ls "$out"
