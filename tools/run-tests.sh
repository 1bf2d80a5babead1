#!/usr/bin/env bash
# Builds the project and runs the whole test suite (CTest), starting the
# desktop services it needs when they are not running yet.
set -euo pipefail
ctest_args=("$@")
set -- # build everything: the sourced script reads its targets from the arguments
# shellcheck source=tools/build.sh
source "$(dirname "$0")/build.sh"
own_services=0
if [ -z "${TARSILO_SERVICES_UP:-}" ]; then
    # shellcheck source=tools/services.sh
    source tools/services.sh start
    own_services=1
fi
status=0
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "${ctest_args[@]}" || status=$?
[ "$own_services" = 1 ] && bash tools/services.sh stop
exit $status
