#!/usr/bin/env bash
# --help describes every option: each one of the README's command line has its row with a text, each
# row's option is one the game takes (not refused as unknown), an option missing from the table is
# refused, and the help carries the one version.
source "$(dirname "$0")/lib/common.sh"
readme=$(dirname "$0")/../../README.md

help=$("$bin" --help) || fail "--help exited $?"
rows=$(sed -n 's/^  \(--[a-z-]*\).*/\1/p' <<<"$help")
[ -n "$rows" ] || fail "no option rows in --help: $help"
# The synopsis of the README's command line section: the lines from "    bramblewick [" on.
synopsis=$(awk '/^    bramblewick \[/ {on=1} on && /^$/ {exit} on' "$readme")
for o in $(grep -o -- '--[a-z-]*' <<<"$synopsis" | sort -u); do
    grep -qx -- "$o" <<<"$rows" || fail "--help has no row for $o"
done
for o in $rows; do
    # A trailing unknown argument stops every run before it starts; only the option itself may not be refused.
    err=$("$bin" "$o" 1 --frobnicate 2>&1 >/dev/null)
    grep -qF "unknown argument '$o'" <<<"$err" && fail "$o is in --help but refused: $err"
    # Each row says what the option does.
    [ "$(grep -E -- "^  $o( |$)" <<<"$help" | wc -w)" -ge 3 ] || fail "$o has no text"
done
head -1 <<<"$help" | grep -q '^usage: bramblewick ' || fail "--help does not start with the usage line"
grep -q "^Bramblewick $("$bin" --version | sed -n 's/^bramblewick //p')," <<<"$help" || fail "--help does not carry the version"
"$bin" --frobnicate >/dev/null 2>&1; [ $? -eq 2 ] || fail "an option missing from the table should exit 2"
echo "help e2e ok"
