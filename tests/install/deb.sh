#!/usr/bin/env bash
# The Debian package, unpacked into a scratch root (dpkg-deb -x, no real install) and played there:
#   deb.sh BUILD_DIR PNG_PROBE
# It builds the package with cpack, checks its name, version and dependencies, the menu entry, the
# metainfo, the man page, the icons, the licence files and the font links, then runs the installed
# binary headless into the boss fight, to the game over and back to the title with its saves in the
# player's data folder, the install and the current folder untouched, and the pictures identical to
# those of the build folder's binary. The same for a cmake --install into a prefix. A missing face is
# told on standard error.
set -u
build=$(cd "$1" && pwd)
probe=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# The checkers come with bootstrap.sh test; under CI their absence is a failure.
need() {
    command -v "$1" >/dev/null && return 0
    [ "${CI:-}" = true ] && fail "$1 is not installed"
    echo "note: $1 is not installed; its check is skipped"
    return 1
}
command -v dpkg-deb >/dev/null || fail "dpkg-deb is missing"

version=$("$build/bramblewick" --version | sed -n 's/^bramblewick //p')
[ -n "$version" ] || fail "no version from --version"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail "cpack failed"; }
deb=$(ls "$tmp"/pkg/bramblewick_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no bramblewick_*.deb from cpack"
[ "$(dpkg-deb -f "$deb" Package)" = bramblewick ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), game $version"
# Every face's package is needed (the X bitmap faces' only recommended: Debian forbids depending on one).
depends="$(dpkg-deb -f "$deb" Depends), $(dpkg-deb -f "$deb" Recommends)"
for p in fonts-unifont fonts-dejavu-core xfonts-wqy fonts-arphic-ukai fonts-wqy-zenhei libsdl2-2.0-0 libfreetype6 libpng16-16; do
    grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends and Recommends lack $p: $depends"
done

root=$tmp/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
game=$root/usr/games/bramblewick
data=$root/usr/share/games/bramblewick
[ -x "$game" ] || fail "no usr/games/bramblewick"
for d in assets/sprites assets/audio assets/icon locale; do [ -d "$data/$d" ] || fail "no $d in the data folder"; done
ls "$data"/assets/audio/*.prep >/dev/null 2>&1 || fail "the prepared music is not installed"
# Fonts: links into the system's font folders, none copied.
for f in "$data"/fonts/*; do
    [ -L "$f" ] || fail "$(basename "$f") is a copy, not a link"
    # Relative, as Debian wants, to the system's font folder once installed.
    to=$(realpath -m -s "/usr/share/games/bramblewick/fonts/$(readlink "$f")")
    case "$to" in /usr/share/fonts/*) ;; *) fail "$(basename "$f") links to $to" ;; esac
    [ -e "$to" ] || fail "$(basename "$f") links to $to, which is not installed here"
    grep -q "^Files:.*fonts/$(basename "$f")\|^       .*fonts/$(basename "$f")" "$root/usr/share/doc/bramblewick/copyright" ||
        fail "the copyright file does not list fonts/$(basename "$f")"
done
[ "$(ls "$data/fonts" | wc -l)" -ge 6 ] || fail "too few font links: $(ls "$data/fonts")"
[ -s "$root/usr/share/doc/bramblewick/LICENSE" ] || fail "no LICENSE"
head -1 "$root/usr/share/doc/bramblewick/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"

desktop=$(ls "$root"/usr/share/applications/*.desktop)
grep -qx 'Exec=/usr/games/bramblewick' "$desktop" || fail "the menu entry does not start /usr/games/bramblewick"
grep -qx 'Icon=bramblewick' "$desktop" || fail "the menu entry names no icon"
need desktop-file-validate && { desktop-file-validate "$desktop" || fail "desktop-file-validate refused the menu entry"; }
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" || fail "the metainfo launches another entry"
need appstreamcli && { appstreamcli validate --no-net "$metainfo" >"$tmp/as.log" 2>&1 || { cat "$tmp/as.log"; fail "appstreamcli refused the metainfo"; }; }
for s in 16 32 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${s}x${s}/apps/bramblewick.png
    [ -f "$png" ] || fail "no ${s}x${s} icon"
    # The PNG header's width and height.
    [ "$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')" = "$(printf '%08x%08x' "$s" "$s")" ] || fail "the ${s}x${s} icon has another size"
    [ "$("$probe" "$png" bright 0 0 $((s - 1)) $((s - 1)) 200)" -gt 0 ] || fail "the ${s}x${s} icon is dark"
done
man=$root/usr/share/man/man6/bramblewick.6.gz
[ -f "$man" ] || fail "no man page"
page=$(zcat "$man")
for o in $("$build/bramblewick" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p'); do
    grep -qF ".B $(sed 's/-/\\-/g' <<<"$o")" <<<"$page" || fail "the man page lacks $o"
done
if command -v groff >/dev/null; then
    warn=$(zcat "$man" | groff -man -ww -z 2>&1)
    [ -z "$warn" ] || fail "groff warns about the man page: $warn"
fi

# The scratch root's system font folder is this machine's, where the font packages are installed
# (the package's links are relative, as on a real install).
ln -s /usr/share/fonts "$root/usr/share/fonts"

# Played from the install: saves in the player's data folder, nothing written anywhere else.
snapshot() { (cd "$root" && find . -printf '%p %s %T@ %l\n' | sort); }
snapshot >"$tmp/before"
mkdir -p "$tmp/home" "$tmp/cwd"
printf '@5 Encounter_Start 0\n@200 Flag_Set 0 3 0\n' >"$tmp/c.txt"
printf '700 press F2\n' >"$tmp/in.txt"
run_installed() {
    (cd "$tmp/cwd" && env -u XDG_DATA_HOME HOME="$tmp/home" "$game" --headless --frames 760 --console "$tmp/c.txt" \
        --input "$tmp/in.txt" --trace "$tmp/t.jsonl" --screenshot "2:$tmp/title.png" --screenshot "150:$tmp/fight.png" "$@")
}
run_installed >"$tmp/out.txt" 2>"$tmp/err.txt" || { cat "$tmp/err.txt"; fail "the installed game exited $?"; }
[ ! -s "$tmp/err.txt" ] || fail "the installed game complained: $(cat "$tmp/err.txt")"
grep -q "Game Version: v$version" "$tmp/out.txt" || fail "the banner does not carry $version"
rooms=$(sed -E 's/.*"frame":([0-9]+),"room":"([a-z_0-9]+)".*/\2/' "$tmp/t.jsonl" | uniq | tr '\n' ' ')
[ "$rooms" = "room_init room_logo room_battle room_gameover room_init room_logo " ] || fail "rooms: $rooms"
saves=$tmp/home/.local/share/bramblewick
[ "$(tr -s ' \n' ' ' <"$saves/dravik.sav")" = "1 1 " ] || fail "dravik.sav in the data folder: $(cat "$saves/dravik.sav" 2>&1)"
ls "$saves"/replays/*_fight_broken.bwreplay >/dev/null 2>&1 || fail "no replay of the fight in the data folder"
[ -z "$(ls -A "$tmp/cwd")" ] || fail "the game wrote into the current folder: $(ls -A "$tmp/cwd")"
snapshot >"$tmp/after"
diff "$tmp/before" "$tmp/after" >/dev/null || fail "the game changed its install: $(diff "$tmp/before" "$tmp/after" | head -5)"
# $XDG_DATA_HOME, when set, is the place.
(cd "$tmp/cwd" && XDG_DATA_HOME="$tmp/xdg" HOME="$tmp/home" "$game" --headless --frames 3 --console <(echo 'Flag_Save 0') >/dev/null) ||
    fail "run with XDG_DATA_HOME exited $?"
[ -f "$tmp/xdg/bramblewick/bramblewick_engine./flag/0/static" ] || fail "no save under \$XDG_DATA_HOME/bramblewick"

# The same frames as the build folder's binary: the faces come through the links unchanged.
(cd "$tmp" && "$build/bramblewick" --headless --frames 150 --workdir "$tmp/ref" --console "$tmp/c.txt" \
    --screenshot "2:$tmp/title_ref.png" --screenshot "150:$tmp/fight_ref.png" >/dev/null) || fail "reference run exited $?"
for f in title fight; do
    [ "$("$probe" "$tmp/$f.png" diff "$tmp/${f}_ref.png")" = 0 ] || fail "the installed game's $f frame differs from the build's"
done
[ "$("$probe" "$tmp/fight.png" bright 400 70 620 170 1)" -gt 0 ] || fail "no fight on screen"

# cmake --install into another prefix: the links there name the faces whole, and it plays the same.
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null || fail "cmake --install failed"
(cd "$tmp/cwd" && HOME="$tmp/home2" "$tmp/prefix/games/bramblewick" --headless --frames 2 --screenshot "2:$tmp/title_prefix.png" \
    >/dev/null 2>"$tmp/err2.txt") || fail "the game installed under a prefix exited $?"
[ ! -s "$tmp/err2.txt" ] || fail "the game installed under a prefix complained: $(cat "$tmp/err2.txt")"
[ "$("$probe" "$tmp/title_prefix.png" diff "$tmp/title_ref.png")" = 0 ] || fail "the prefix install's title differs"
[ -d "$tmp/home2/.local/share/bramblewick" ] || fail "the prefix install made no data folder"

# A face whose package is gone: the text falls back, and standard error says which file and why.
rm "$data/fonts/unifont.otf"
ln -s ../../../fonts/opentype/unifont/gone.otf "$data/fonts/unifont.otf"
err=$(cd "$tmp/cwd" && HOME="$tmp/home" "$game" --headless --frames 60 2>&1 >/dev/null) || fail "a missing face stopped the game"
grep -q 'font fonts/unifont.otf cannot be read (it links to ../../../fonts/opentype/unifont/gone.otf, which is not there)' <<<"$err" ||
    fail "the missing face was not told: $err"
grep -q 'fonts-unifont' <<<"$err" || fail "the message names no package: $err"
[ "$(grep -c 'fonts/unifont.otf' <<<"$err")" = 1 ] || fail "the missing face was told more than once: $err"

echo "install deb ok ($(basename "$deb"))"
