#!/usr/bin/env bash
# Headless overworld: walk the street to the doorway at its far end; the warp fades out,
# restarts the room and the player arrives at landmark 0 still facing up.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The street without its boss scene: the meeting would hold the player still.
printf '@3 room_goto 3\n@5 Debug_DestroyAll "char_vesk"\n@5 Debug_SetField "char_player" "moveable" 1\n' > "$tmp/c.txt"
cat > "$tmp/in.txt" <<'IN'
10 down RIGHT
227 up RIGHT
230 down UP
262 up UP
IN
"$bin" --headless --frames 330 --workdir "$tmp/d" --console "$tmp/c.txt" --input "$tmp/in.txt" \
  --trace "$tmp/t.json" --screenshot "120:$tmp/street.png" >/dev/null || fail "run exited $?"
[ -s "$tmp/street.png" ] || fail "no screenshot"
num() { grep -o "\"$1\":[-0-9.e]*" | cut -d: -f2; }
# The warp locks the figure as soon as its feet reach the doorway.
miny=$(num player_y < "$tmp/t.json" | sort -g | head -1)
awk -v y="$miny" 'BEGIN { exit !(y >= 140 && y < 147) }' || fail "highest point $miny"
last=$(tail -1 "$tmp/t.json")
[ "$(num player_x <<<"$last")" = "60" ] || fail "did not arrive at the landmark: $last"
[ "$(num player_y <<<"$last")" = "195" ] || fail "arrival y: $last"
[ "$(num player_dir <<<"$last")" = "90" ] || fail "arrival facing: $last"
grep -q '"room":"room_area_0"' <<<"$last" || fail "left the overworld: $last"
exit 0
