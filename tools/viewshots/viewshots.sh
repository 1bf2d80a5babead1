#!/usr/bin/env bash
# Screenshots of the playback area's views, playing the demo course through the
# real media engine from the test publisher server (see main.cpp for the list).
# usage: tools/viewshots/viewshots.sh BUILD_DIR [OUT_DIR] [--gpu]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/dev}" && pwd)
out=${2:-$build/screens-view}
shift $(( $# > 2 ? 2 : $# )) || true
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target viewshots tarsilo-server velo >/dev/null
publisher=$build/demo-publisher
bash "$root/tools/demo/make-demo.sh" --velo "$build/tools/velo/velo" "$publisher"

state=$(mktemp -d)
trap 'TARSILO_SERVICES_DIR=$state/services bash "$root/tools/services.sh" stop; rm -rf "$state"' EXIT
export TARSILO_DISPLAY_NUMBER=${TARSILO_DISPLAY_NUMBER:-94}
export XDG_DATA_HOME=$state/data
unset DISPLAY
# shellcheck source=tools/services.sh
TARSILO_SERVICES_DIR=$state/services source "$root/tools/services.sh" start
export QT_LOGGING_RULES="qt.qpa.*=false"
NETBOX_PUBLISHER=$publisher "$root/tools/netbox.sh" "$build/tools/viewshots/viewshots" \
    --publisher "$publisher" --out "$out" "$@"
