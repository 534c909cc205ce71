#!/usr/bin/env bash
# Headless text console: chained commands print in order, an undefined bare word stops its line,
# and scripts called by script_execute or by bare name print their return values.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cat > "$tmp/c.txt" <<'LINES'
echo 1;echo 2
echo nope;echo 3
script_execute "Object_GetBaseParent" 0
GetColorFromString "red"
!echo "hidden"
echo "done"
LINES
out=$("$bin" --headless --frames 3 --workdir "$tmp/d" --console "$tmp/c.txt") || fail "run exited $?: $out"

# Everything after the typed-line echo of the first command, as the interpreter printed it.
body=$(sed -n '/^\] echo 1;echo 2$/,$p' <<<"$out")
[ -n "$body" ] || fail "first typed line never echoed: $out"
expect=$(cat <<'WANT'
] echo 1;echo 2
1
2
] echo nope;echo 3
Undefined macro "nope"!
] script_execute "Object_GetBaseParent" 0
Return value: R
] GetColorFromString "red"
Return value: 255
] !echo "hidden"
] echo "done"
done
WANT
)
# The base parent depends on type numbering; only its shape is fixed.
got=$(sed -E '/Object_GetBaseParent/{n; s/^Return value: -?[0-9]+$/Return value: R/}' <<<"$body")
[ "$got" = "$expect" ] || fail "console output differs:
--- got
$body
--- wanted
$expect"
grep -qx '3' <<<"$body" && fail "the remainder after an undefined macro ran"

echo "console e2e ok"
