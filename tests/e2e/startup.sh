#!/usr/bin/env bash
# Headless start-up: the trace shows the start-up room then the title; F2 writes the counters and restarts;
# saving flags writes the slot file and its console line; bad arguments exit 2.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$bin" --headless --frames 120 --workdir "$tmp/d" --trace "$tmp/t.json" || fail "plain run exited $?"
[ "$(wc -l < "$tmp/t.json")" -eq 120 ] || fail "trace should have 120 lines"
head -1 "$tmp/t.json" | grep -q '"room":"room_init"' || fail "frame 1 is not the start-up room"
sed -n 2p "$tmp/t.json" | grep -q '"room":"room_logo"' || fail "frame 2 is not the title room"
grep -q '"instances":' "$tmp/t.json" || fail "trace lacks instances"

printf '# restart\n50 press F2\n' > "$tmp/in.txt"
"$bin" --headless --frames 60 --workdir "$tmp/d2" --trace "$tmp/t2.json" --input "$tmp/in.txt" || fail "F2 run exited $?"
[ "$(tr '\n' ' ' < "$tmp/d2/dravik.sav")" = "0 1 " ] || fail "dravik.sav holds '$(cat "$tmp/d2/dravik.sav")'"
sed -n 51p "$tmp/t2.json" | grep -q '"room":"room_init"' || fail "no restart after F2"
ls "$tmp/d2" | grep -q tmp && fail "a temporary file was left behind"

printf 'Flag_Save 0\n' > "$tmp/c.txt"
out=$("$bin" --headless --frames 3 --workdir "$tmp/d3" --console "$tmp/c.txt")
grep -qF 'Flag type 0 saved to "./bramblewick_engine./flag/0/static".' <<<"$out" || fail "no save line: $out"
[ -f "$tmp/d3/bramblewick_engine./flag/0/static" ] || fail "static flag file missing"
grep -q 'Engine Version: v0.6.0' <<<"$out" || fail "banner missing: $out"

"$bin" --headless --frames 0 >/dev/null 2>&1; [ $? -eq 2 ] || fail "--frames 0 should exit 2"
"$bin" --bogus >/dev/null 2>&1; [ $? -eq 2 ] || fail "unknown argument should exit 2"
"$bin" --headless --input "$tmp/none.txt" >/dev/null 2>&1; [ $? -eq 2 ] || fail "missing input script should exit 2"
printf '5 jump Z\n' > "$tmp/bad.txt"
err=$("$bin" --headless --input "$tmp/bad.txt" 2>&1 >/dev/null); [ $? -eq 2 ] || fail "bad input script should exit 2"
grep -q 'line 1' <<<"$err" || fail "bad input message should name the line: $err"

# Same input and seed give the same pictures.
"$bin" --headless --frames 30 --seed 7 --workdir "$tmp/s1" --screenshot "30:$tmp/a.png" || fail "shot 1"
"$bin" --headless --frames 30 --seed 7 --workdir "$tmp/s2" --screenshot "30:$tmp/b.png" || fail "shot 2"
cmp -s "$tmp/a.png" "$tmp/b.png" || fail "screenshots differ"
# A console piped on standard input is read whole before the first headless frame, however slowly it comes.
out=$( { sleep 0.5; printf 'Flag_Save 0\n'; } | "$bin" --headless --frames 3 --workdir "$tmp/d5" --console -)
grep -qF 'Flag type 0 saved' <<<"$out" || fail "a slowly piped console line was lost: $out"

# A sprite the code refers to but the install lacks stops the start with its name.
mkdir -p "$tmp/game"
cp "$bin" "$tmp/game/" && cp -r "$(dirname "$bin")/assets" "$tmp/game/assets"
for d in locale fonts; do ln -s "$(cd "$(dirname "$bin")" && pwd)/$d" "$tmp/game/$d"; done
rm "$tmp/game/assets/sprites/spr_gameover.txt"
err=$("$tmp/game/$(basename "$bin")" --headless --frames 5 --workdir "$tmp/d4" 2>&1 >/dev/null); code=$?
[ $code -ne 0 ] || fail "a missing sprite should stop the start"
grep -q 'sprite spr_gameover' <<<"$err" || fail "the start-up error should name the sprite: $err"

echo "startup e2e ok"
