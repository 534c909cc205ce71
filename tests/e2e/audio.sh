#!/usr/bin/env bash
# What a headless run plays, written with --audio, against the piece as the game's mixer plays
# it (the wav dump tool renders it through a mixer of its own): the boss theme started on a quiet title at
# frame 200 with a loop window 10 s .. 12 s must be the same samples, frame-aligned (frame N
# starts at sample N * 800), through its first 12 s and after the window sent it back.
source "$(dirname "$0")/lib/common.sh"
dump=$(dirname "$bin")/tests/bw_wav_dump
src=$(dirname "$0")/../../assets/audio

printf '@200 BGM_Play 2 "spq" 1 10 12\n' > "$tmp/c.txt"
"$bin" --headless --frames 1100 --workdir "$tmp" --console "$tmp/c.txt" --audio "$tmp/run.wav" > /dev/null ||
    fail "run exited $?"
"$dump" --heard "$src" spq "$tmp/spq.wav" > /dev/null || fail "no reference rendering"
[ "$(head -c 4 "$tmp/run.wav")" = RIFF ] || fail "not a WAV file"
# 1100 frames and frame 0, 800 stereo 16-bit frames each, after the 44-byte header.
[ "$(stat -c %s "$tmp/run.wav")" -eq $((44 + 1101 * 800 * 4)) ] || fail "wrong length: $(stat -c %s "$tmp/run.wav")"
at() { echo $((44 + $1 * 4)); }
# Frames 200 .. 919 play the first 12 s; at frame 920 the window sends it to 10 s, for 2 s.
cmp -s -n $((576000 * 4)) -i "$(at 160000):$(at 0)" "$tmp/run.wav" "$tmp/spq.wav" || fail "first 12 s differ"
cmp -s -n $((96000 * 4)) -i "$(at 736000):$(at 480000)" "$tmp/run.wav" "$tmp/spq.wav" || fail "after the loop window"
cmp -s -n $((48000 * 4)) -i "$(at 832000):$(at 480000)" "$tmp/run.wav" "$tmp/spq.wav" || fail "second time round"
# Nothing else plays on the quiet title: the music is really there, not two silences.
head -c $(at 160000) "$tmp/run.wav" | tail -c $((20 * 800 * 4)) | tr -d '\0' | wc -c | grep -qx 0 ||
    fail "the title was not quiet before the music"
tail -c +$(($(at 160000) + 1)) "$tmp/run.wav" | head -c 32000 | tr -d '\0' | wc -c | grep -qvx 0 ||
    fail "the music is silent"
echo "audio e2e ok"
