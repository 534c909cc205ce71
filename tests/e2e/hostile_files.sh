#!/usr/bin/env bash
# Files that are not what they should be: a settings file or a save that is a folder, a FIFO or far too
# large, and one that starts with a byte-order mark. Each is refused with one line on standard error
# (nothing hangs, nothing aborts) and the defaults are used; a file refused for its size is kept aside.
source "$(dirname "$0")/lib/common.sh"

# Runs the game for three frames in work folder $1; its standard error lands in $tmp/err.
run3() {
    local rc=0
    timeout 60 "$bin" --headless --frames 3 --workdir "$1" --trace "$tmp/t.json" 2>"$tmp/err" >/dev/null || rc=$?
    [ "$rc" -eq 0 ] || fail "$2: exit $rc: $(head -3 "$tmp/err")"
}
gain() { head -1 "$tmp/t.json" | grep -o '"music_gain":[0-9.]*' | cut -d: -f2; }

# FILE ($1) as a folder, as a FIFO nobody writes and as a file of SIZE ($2), each in a work folder of its
# own: one line naming it, the defaults, the title opens; the FIFO stays one, the large file is kept aside.
hostile() {
    local file=$1 size=$2 kind w
    for kind in folder fifo huge; do
        w="$tmp/$file-$kind"
        mkdir -p "$w"
        case $kind in
            folder) mkdir "$w/$file" ;;
            fifo) mkfifo "$w/$file" ;;
            huge) truncate -s "$size" "$w/$file" ;;
        esac
        run3 "$w" "$file as a $kind"
        [ "$(grep -c "$file" "$tmp/err")" -eq 1 ] || fail "$file as a $kind: not one line: $(cat "$tmp/err")"
        [ "$(gain)" = 1 ] || fail "$file as a $kind: not the defaults"
        grep -q '"room":"room_logo"' "$tmp/t.json" || fail "$file as a $kind: the title did not open"
    done
    grep -q 'is larger than' "$tmp/err" || fail "$file: the large file's line names no limit: $(cat "$tmp/err")"
    [ "$(stat -c %s "$tmp/$file-huge/$file.damaged")" -eq "$(numfmt --from=iec "$size")" ] ||
        fail "the large $file was not kept aside"
    [ -p "$tmp/$file-fifo/$file" ] || fail "the FIFO $file was replaced"
}
hostile game_settings.txt 256M
hostile dravik.sav 64M

# A byte-order mark is skipped: the file is read, not called damaged.
mkdir -p "$tmp/bom" && printf '\xEF\xBB\xBFmusic = 30\r\nsound = 40\r\n' > "$tmp/bom/game_settings.txt"
run3 "$tmp/bom" "settings with a byte-order mark"
[ ! -s "$tmp/err" ] || fail "a settings file with a byte-order mark was refused: $(cat "$tmp/err")"
[ "$(gain)" = 0.08912509381337455 ] || fail "the byte-order-marked settings (music 30 %) were not used: $(head -1 "$tmp/t.json")"

# The clean-up at start removes the temps a killed save left - of the game's own files, in its own
# folders - and none of the player's files that only look like one.
w="$tmp/temps" dead=4194305
mkdir -p "$w/bramblewick_engine./flag/0" "$w/bramblewick_engine./flag/demo" "$w/replays"
for f in dravik.sav game_settings.txt draviknd.sav.damaged bramblewick_engine./flag/0/static \
    bramblewick_engine./flag/demo/0; do echo torn > "$w/$f.tmp$dead-1"; done
for f in notes.txt photo.png dravik.sav.bak bramblewick_engine./flag/0/static.old bramblewick_engine./mine \
    replays/x.txt; do echo mine > "$w/$f.tmp$dead-1"; done
run3 "$w" "stale temps"
left=$(cd "$w" && find . -name "*.tmp$dead-1" | sort | tr '\n' ' ')
want="./bramblewick_engine./flag/0/static.old.tmp$dead-1 ./bramblewick_engine./mine.tmp$dead-1 ./dravik.sav.bak.tmp$dead-1 ./notes.txt.tmp$dead-1 ./photo.png.tmp$dead-1 ./replays/x.txt.tmp$dead-1 "
[ "$left" = "$want" ] || fail "the clean-up removed the wrong temps: left $left"
exit 0
