# Sourced by end-to-end scripts run as `script BIN PROBE`: the game binary, the screenshot probe, a
# temp folder removed on exit, fail, and the trace read as changes of room, battle state and menu.
set -u
bin=$1
probe=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# "frame:room,state,menu" for every frame where one of the three changes.
changes() {
    sed -E 's/^\{"frame":([0-9]+),"room":"([a-z_0-9]+)".*"battle_state":(-?[0-9]+).*"menu":(-?[0-9]+).*/\1:\2,\3,\4/' "$1" |
        awk -F: '$2 != last { print; last = $2 }'
}
# The first frame at which the trace $1 reaches "room,state,menu" $2.
first() { changes "$1" | grep -m1 ":$2\$" | cut -d: -f1; }
