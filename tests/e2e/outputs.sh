#!/usr/bin/env bash
# The outputs the player names on the command line (--trace, --audio, --screenshot). One that fails
# exits 1 with a line on standard error. A device or a FIFO, and "-" for standard output, is written
# in place and never replaced; a regular file is written whole or not at all. The devices are made
# here, in the temp folder, so that no run can touch the machine's own.
source "$(dirname "$0")/lib/common.sh"
# The machine's /dev/null must be what it was, however this script ends.
trap 'test -c /dev/null || echo "FAIL: /dev/null is no longer a device"; rm -rf "$tmp"' EXIT

run() { timeout 60 "$bin" --headless --frames 3 --workdir "$tmp/w" "$@"; }
if mknod "$tmp/null" c 1 3 2>/dev/null && mknod "$tmp/full" c 1 7 2>/dev/null; then
    # A full disk: each output fails, says so, and the run exits 1.
    for out in "--trace $tmp/full" "--audio $tmp/full" "--screenshot 2:$tmp/full"; do
        rc=0
        # shellcheck disable=SC2086
        err=$(run $out 2>&1 >/dev/null) || rc=$?
        [ "$rc" -eq 1 ] || fail "$out exited $rc, want 1"
        grep -q "No space left on device" <<<"$err" || fail "$out: no reason on standard error: $err"
        [ -c "$tmp/full" ] || fail "$out replaced the device"
    done
    # A device that takes everything: written in place, the run is fine, the device stays one.
    run --trace "$tmp/null" --audio "$tmp/null" --screenshot "2:$tmp/null" >/dev/null || fail "writing to a null device exited $?"
    [ -c "$tmp/null" ] || fail "the null device was replaced"
    [ -z "$(ls "$tmp" | grep -v -x -e null -e full -e w)" ] || fail "temp files were left beside the devices: $(ls "$tmp")"
else
    echo "no mknod here: the device rows are skipped"
fi

# FIFOs: written in place for whoever reads them, and still FIFOs afterwards.
for kind in trace audio shot; do mkfifo "$tmp/$kind.fifo"; cat "$tmp/$kind.fifo" > "$tmp/$kind.got" & done
run --trace "$tmp/trace.fifo" --audio "$tmp/audio.fifo" --screenshot "2:$tmp/shot.fifo" >/dev/null || fail "writing to FIFOs exited $?"
wait
for kind in trace audio shot; do [ -p "$tmp/$kind.fifo" ] || fail "the $kind FIFO was replaced"; done
[ "$(wc -l < "$tmp/trace.got")" -eq 3 ] || fail "the trace through a FIFO has not three frames"
[ "$(head -c 4 "$tmp/audio.got")" = RIFF ] || fail "the sound through a FIFO is no WAV"
[ "$(head -c 4 "$tmp/shot.got" | tail -c 3)" = PNG ] || fail "the screenshot through a FIFO is no PNG"
"$probe" "$tmp/shot.got" at 1 1 >/dev/null || fail "the screenshot through a FIFO does not read back"

# "-" is standard output, written in place (here a file the shell opened).
run --trace - > "$tmp/stdout.txt" || fail "--trace - exited $?"
[ "$(grep -c '^{"frame":' "$tmp/stdout.txt")" -eq 3 ] || fail "--trace - did not reach standard output"
run --audio - > "$tmp/stdout.wav" || fail "--audio - exited $?"
[ "$(head -c 4 "$tmp/stdout.wav")" = RIFF ] || fail "--audio - is no WAV"
[ ! -e "$tmp/w/-" ] && [ ! -e ./- ] || fail "a file named '-' was written"

# A regular file is still replaced whole: the old one stays until the new one is complete.
echo old > "$tmp/t.json"
ino=$(stat -c %i "$tmp/t.json")
run --trace "$tmp/t.json" || fail "trace to a regular file exited $?"
[ "$(wc -l < "$tmp/t.json")" -eq 3 ] || fail "the trace file has not three frames"
[ "$(stat -c %i "$tmp/t.json")" != "$ino" ] || fail "the trace file was written in place, not renamed over"
test -c /dev/null || fail "/dev/null is no longer a device"
exit 0
