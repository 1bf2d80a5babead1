#!/usr/bin/env bash
# faultmatrix.sh [BUILD_DIR]
#
# Streams a video through the real Decoder and byte source against the test publisher
# server with one injected fault per row (tests/tst_faults.cpp, inside tools/netbox.sh,
# so it needs root like every sandboxed test), and prints the matrix as a table: the
# fault, the error code and overlay text the user is shown, how far playback went, the
# bytes on disk against the server's file, and the verdict. Exits non-zero when a row
# fails. Sound goes to PulseAudio (source /work/wt/services.env or tools/services.sh).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
[ -f "$build/CMakeCache.txt" ] || { echo "faultmatrix: no build tree at $build" >&2; exit 2; }
cmake --build "$build" --target tst_faults tarsilo-server velo >/dev/null 2>&1 || { echo "faultmatrix: build failed" >&2; exit 2; }

out=$(QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.qpa.*=false' \
      "$root/tools/netbox.sh" "$build/tests/tst_faults" 2>&1)
rc=$?
rows=$(printf '%s\n' "$out" | sed -n 's/.*MATRIX|//p')
if [ -z "$rows" ]; then
    printf '%s\n' "$out" >&2
    echo "faultmatrix: the test printed no rows" >&2
    exit 2
fi
{
    echo "| fault | code shown | overlay | playback | bytes on disk / server | verdict |"
    echo "|---|---|---|---|---|---|"
    printf '%s\n' "$rows" | awk -F'|' '{ printf "| %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6 }'
}
total=$(printf '%s\n' "$rows" | wc -l)
passed=$(printf '%s\n' "$rows" | awk -F'|' '$6 == "pass"' | wc -l)
echo
echo "$passed of $total rows pass"
if [ "$rc" -ne 0 ]; then
    printf '%s\n' "$out" | grep -E 'FAIL!|Loc:|Actual|Expected' >&2
fi
exit "$rc"
