#!/usr/bin/env bash
# Bad arguments and unusable files on the command line fail loudly; the game's own leftovers are
# cleaned at start; console saves cannot leave the work folder.
source "$(dirname "$0")/lib/common.sh"
mkdir -p "$tmp/folder"

# Each row: the exit code wanted, a word the message must hold, then the arguments.
expect() {
  local want=$1 word=$2; shift 2
  local err rc
  err=$(timeout 20 "$bin" --headless --workdir "$tmp/w" "$@" 2>&1 >/dev/null); rc=$?
  [ "$rc" -eq "$want" ] || fail "$* exited $rc, want $want: $err"
  [ -z "$word" ] || grep -qi -- "$word" <<<"$err" || fail "$*: message lacks '$word': $err"
}
expect 2 "folder" --frames 2 --input "$tmp/folder"
expect 2 "folder" --frames 2 --console "$tmp/folder"
expect 2 "--frames" --frames 99999999999999999999
expect 2 "--frames" --frames -1
expect 2 "--seed" --frames 2 --seed 99999999999999999999
expect 2 "--seed" --frames 2 --seed -5
expect 2 "--seed" --frames 2 --seed " 5"
expect 1 "screenshot" --frames 2 --screenshot "1:$tmp/no/such/folder/x.png"
expect 1 "screenshot" --frames 2 --screenshot "1:$tmp/folder"
# Scripts are files of at most 16 MiB (or a shell's "<(...)"): a device, a FIFO nobody writes and a
# file too large are refused at once, none read to its end or waited for.
mkfifo "$tmp/fifo"
truncate -s 17M "$tmp/huge.txt"
expect 2 "not a regular file" --frames 2 --input /dev/zero
expect 2 "not a regular file" --frames 2 --console /dev/zero
expect 2 "FIFO" --frames 2 --input "$tmp/fifo"
expect 2 "FIFO" --frames 2 --console "$tmp/fifo"
expect 2 "16 MiB" --frames 2 --input "$tmp/huge.txt"
expect 2 "16 MiB" --frames 2 --console "$tmp/huge.txt"
expect 0 "" --frames 2 --input <(echo '1 press Z') --console <(echo 'echo 1')
# Standard input has the same limit; a headless run that waits for it to end says so, then goes on.
err=$(head -c 17M /dev/zero | timeout 20 "$bin" --headless --frames 2 --workdir "$tmp/w" --console - 2>&1 >/dev/null)
[ $? -eq 2 ] && grep -q "16 MiB" <<<"$err" || fail "17 MiB on standard input was not refused: $err"
out=$({ sleep 3; echo 'echo 7'; } | timeout 20 "$bin" --headless --frames 2 --workdir "$tmp/w" --console - 2>"$tmp/slow.err") ||
    fail "a slow standard input: exit $?"
grep -q "waiting for standard input" "$tmp/slow.err" || fail "the wait for standard input was not told: $(cat "$tmp/slow.err")"
grep -qx 7 <<<"$out" || fail "the slow standard input's line did not run: $out"
printf '2147483647 press Z\n' > "$tmp/last.txt"
expect 2 "2147483646" --frames 2 --input "$tmp/last.txt"
printf '2147483646 press Z\n1 press X\n' > "$tmp/ok.txt"
expect 0 "" --frames 2 --input "$tmp/ok.txt" --seed 18446744073709551615

# Temp files of a save that a kill interrupted go at start; those of a running game stay.
w=$tmp/stale
mkdir -p "$w/bramblewick_engine./flag/0"
echo torn > "$w/dravik.sav.tmp4194305-2"
echo torn > "$w/bramblewick_engine./flag/0/static.tmp4194305-0"
echo live > "$w/draviknd.sav.tmp$$-0"
"$bin" --headless --frames 2 --workdir "$w" || fail "run in a folder with stale temp files exited $?"
[ -e "$w/dravik.sav.tmp4194305-2" ] && fail "stale dravik.sav temp file is still there"
[ -e "$w/bramblewick_engine./flag/0/static.tmp4194305-0" ] && fail "stale flag temp file is still there"
[ -e "$w/draviknd.sav.tmp$$-0" ] || fail "the temp file of a live process was removed"

# Console saves outside the work folder are refused with a line.
printf 'Flag_Save 0 "%s"\nFlag_Save 0 "../../x"\nFlag_Save 0 "a/b/../../../x"\n' "$tmp/abs" > "$tmp/c.txt"
out=$("$bin" --headless --frames 3 --workdir "$tmp/w2/deep" --console "$tmp/c.txt") || fail "console run exited $?"
[ -e "$tmp/abs" ] || [ -e "$tmp/x" ] || [ -e "$tmp/w2/x" ] && fail "a save left the work folder"
[ "$(grep -c 'Refused to save flag type 0' <<<"$out")" -eq 3 ] || fail "refusals not reported: $out"
grep -q 'saved to' <<<"$out" && fail "a refused save reported success: $out"
echo "command line e2e ok"
