#!/usr/bin/env bash
# Builds the project and runs the whole test suite (CTest), starting the
# desktop services it needs when they are not running yet.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install-deps.sh
build=${TARSILO_BUILD_DIR:-$root/build/dev}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
own_services=0
if [ -z "${TARSILO_SERVICES_UP:-}" ]; then
    # shellcheck source=tools/services.sh
    source tools/services.sh start
    own_services=1
fi
status=0
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@" || status=$?
[ "$own_services" = 1 ] && bash tools/services.sh stop
exit $status
