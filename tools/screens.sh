#!/usr/bin/env bash
# Screenshots of the player on an empty profile under a virtual X server:
#   1-language.png  the first start asks for the interface language
#   2-main.png      a second start (language stored) goes straight to the window
# usage: tools/screens.sh BUILD_DIR OUT_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
out=${2:-$root/build/screens}
mkdir -p "$out"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
export XDG_DATA_HOME=$profile
export TARSILO_DISPLAY_NUMBER=${TARSILO_DISPLAY_NUMBER:-96}
unset DISPLAY
# shellcheck source=tools/services.sh
TARSILO_SERVICES_DIR=$profile/services source "$root/tools/services.sh" start

shot() { # name
    "$build/app/tarsilo" & pid=$!
    sleep 3
    import -window root "$out/$1"
    kill "$pid"; wait "$pid" 2>/dev/null || true
}
shot 1-language.png
db=$profile/Tarsilo/vl5.db
echo "tables: $(sqlite3 "$db" "SELECT group_concat(name) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'")"
echo "ver: $(sqlite3 "$db" "SELECT val FROM configs WHERE key='ver'")"
sqlite3 "$db" "REPLACE INTO configs (key, val) VALUES ('plang', 'English')"
shot 2-main.png
TARSILO_SERVICES_DIR=$profile/services bash "$root/tools/services.sh" stop
echo "screenshots in $out"
