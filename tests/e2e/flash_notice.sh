#!/usr/bin/env bash
# The notice about flashing lights on the title: a headless first start goes without it (and
# writes no settings); asked for by the settings file, it stands over the title's foot until a key
# is pressed, and the file then remembers it was seen, so the next start goes without it.
source "$(dirname "$0")/lib/common.sh"

# The white frame of its box: rows 408 and 477 from x 30 to 609.
framed() { "$probe" "$1" count 30 408 609 409 FFFFFF; }

mkdir -p "$tmp/fresh" "$tmp/asked"
"$bin" --headless --frames 250 --workdir "$tmp/fresh" --screenshot "250:$tmp/fresh.png" > /dev/null || fail "fresh run exited $?"
[ "$(framed "$tmp/fresh.png")" -eq 0 ] || fail "a headless first start shows the notice"
[ ! -e "$tmp/fresh/game_settings.txt" ] || fail "a headless first start wrote settings: $(cat "$tmp/fresh/game_settings.txt")"

printf 'language = english\nflash_notice_seen = 0\n' > "$tmp/asked/game_settings.txt"
"$bin" --headless --frames 60 --workdir "$tmp/asked" --input <(echo '40 press SPACE') \
    --screenshot "39:$tmp/shown.png" --screenshot "41:$tmp/gone.png" > /dev/null || fail "asked run exited $?"
[ "$(framed "$tmp/shown.png")" -gt 1000 ] || fail "the notice asked for is not shown"
[ "$(framed "$tmp/gone.png")" -eq 0 ] || fail "a key press left the notice up"
grep -qx 'flash_notice_seen = 1' "$tmp/asked/game_settings.txt" || fail "the notice was not remembered: $(cat "$tmp/asked/game_settings.txt")"
grep -qx 'language = english' "$tmp/asked/game_settings.txt" || fail "remembering it lost a setting"
"$bin" --headless --frames 30 --workdir "$tmp/asked" --screenshot "30:$tmp/again.png" > /dev/null || fail "second run exited $?"
[ "$(framed "$tmp/again.png")" -eq 0 ] || fail "the notice came back once seen"
echo "flash notice e2e ok"
