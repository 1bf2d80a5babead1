#!/usr/bin/env bash
# Builds the player and runs it on its built-in defaults: the demo publisher's
# hosts, answered by the test publisher server on loopback inside the network
# sandbox when that is available.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install-deps.sh
build=${TARSILO_BUILD_DIR:-$root/build/dev}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target tarsilo
if [ -z "${DISPLAY:-}" ]; then
    echo "No DISPLAY: starting the player on a virtual X server (Xvfb)." >&2
    # shellcheck source=tools/services.sh
    source tools/services.sh start
fi
exec "$build/app/tarsilo" "$@"
