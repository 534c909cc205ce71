#!/usr/bin/env bash
# tools/bootstrap.sh with stand-ins for the system's commands (a copy of it in a scratch tree):
# - play configures its own folder without tests and builds only the game; test keeps build/ with
#   warnings as errors, so neither makes the other rebuild;
# - without the rights to install, it names the missing packages and the one command an
#   administrator runs, and stops before building.
#   bootstrap.sh SOURCE_DIR
set -u
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir -p "$tmp/repo/tools" "$tmp/bin"
mkdir -p "$tmp/repo/cmake"
cp "$src/tools/bootstrap.sh" "$tmp/repo/tools/"
cp "$src/cmake/fonts.cmake" "$tmp/repo/cmake/"
# cmake records its arguments; a build makes a game that says it ran.
cat >"$tmp/bin/cmake" <<'SH'
#!/usr/bin/env bash
echo "cmake $*" >>"$LOG"
if [ "$1" = --build ]; then mkdir -p "$2" && printf '#!/bin/sh\necho played\n' >"$2/bramblewick" && chmod +x "$2/bramblewick"; fi
SH
cat >"$tmp/bin/apt-get" <<'SH'
#!/usr/bin/env bash
echo "apt-get $*" >>"$LOG"
SH
# Every package installed, or none (MISSING=1).
cat >"$tmp/bin/dpkg-query" <<'SH'
#!/usr/bin/env bash
[ "${MISSING:-0}" = 1 ] && exit 1
printf 'install ok installed'
SH
chmod +x "$tmp/bin"/*
export LOG=$tmp/log PATH="$tmp/bin:$PATH"

: >"$LOG"
out=$(bash "$tmp/repo/tools/bootstrap.sh" play </dev/null 2>&1) || fail "play exited $?: $out"
[ "$out" = played ] || fail "play did not start the game: $out"
grep -q -- "-B $tmp/repo/build-play .*-DBUILD_TESTING=OFF" "$LOG" || fail "play configured $(cat "$LOG")"
grep -q -- "--build $tmp/repo/build-play .*--target bramblewick" "$LOG" || fail "play built $(cat "$LOG")"
: >"$LOG"
bash "$tmp/repo/tools/bootstrap.sh" test </dev/null >/dev/null 2>&1 # ctest finds nothing here
grep -q -- "-B $tmp/repo/build .*-DBW_WERROR=ON" "$LOG" || fail "test configured $(cat "$LOG")"

# Not root: with a sudo that refuses, and with none at all.
cat >"$tmp/bin/id" <<'SH'
#!/usr/bin/env bash
[ "$1" = -u ] && { echo 1000; exit 0; }
exec /usr/bin/id "$@"
SH
chmod +x "$tmp/bin/id"
for sudo in refuses none; do
    rm -f "$tmp/bin/sudo"
    if [ $sudo = refuses ]; then
        printf '#!/bin/sh\necho "sudo: a password is required" >&2\nexit 1\n' >"$tmp/bin/sudo"
        chmod +x "$tmp/bin/sudo"
        path=$PATH
    else
        # A PATH without any sudo: the stand-ins and the shell's basic tools only.
        mkdir -p "$tmp/basic"
        for t in bash dirname grep sed awk cat mkdir chmod printf; do ln -sf "$(command -v $t)" "$tmp/basic/$t"; done
        path="$tmp/bin:$tmp/basic"
    fi
    : >"$LOG"
    err=$(PATH=$path MISSING=1 bash "$tmp/repo/tools/bootstrap.sh" play </dev/null 2>&1); code=$?
    [ $code -ne 0 ] || fail "($sudo sudo) it went on without the packages"
    grep -q 'not installed: g++ cmake ninja-build .*fonts-unifont' <<<"$err" || fail "($sudo sudo) no package names: $err"
    grep -qx '  apt-get update && apt-get install -y g++ cmake .*fonts-wqy-zenhei' <<<"$err" || fail "($sudo sudo) no command: $err"
    ! grep -q 'libgtest-dev' <<<"$err" || fail "($sudo sudo) playing asks for GoogleTest: $err"
    [ ! -s "$LOG" ] || fail "($sudo sudo) it ran $(cat "$LOG")"
done
echo "bootstrap ok"
