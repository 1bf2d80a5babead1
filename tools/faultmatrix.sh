#!/usr/bin/env bash
# faultmatrix.sh [--window] [BUILD_DIR]
#
# Streams a video against the test publisher server with one injected fault per row and
# prints the matrix as a table: the fault, the error code and overlay text the user is
# shown, how far playback went, the bytes on disk against the server's file, the verdict
# and how many requests the content servers saw. Exits non-zero when a row fails.
#
#   (default)  through the real Decoder and byte source (tests/tst_faults.cpp)
#   --window   through the real main window on its own X server: the course opened and
#              the video played with clicks, the overlay read as the user sees it
#              (tests/tst_winmatrix.cpp), plus the download worker's row for a content
#              host whose certificate comes from a CA the player does not trust
#              (tests/tst_downloads.cpp, untrustedContentHost)
#
# Runs inside tools/netbox.sh, so it needs root like every sandboxed test. Sound goes to
# PulseAudio (source /work/wt/services.env or tools/services.sh).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
window=0
if [ "${1:-}" = --window ]; then window=1; shift; fi
build=${1:-$root/build/dev}
[ -f "$build/CMakeCache.txt" ] || { echo "faultmatrix: no build tree at $build" >&2; exit 2; }
if [ "$window" = 1 ]; then
    targets=(tst_winmatrix tst_downloads tarsilo-server velo)
else
    targets=(tst_faults tarsilo-server velo)
fi
cmake --build "$build" --target "${targets[@]}" >/dev/null 2>&1 || { echo "faultmatrix: build failed" >&2; exit 2; }

export QT_LOGGING_RULES='qt.qpa.*=false'
if [ "$window" = 1 ]; then
    out=$(QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 \
          "$root/tools/netbox.sh" "$root/tools/onx.sh" "$build/tests/tst_winmatrix" 2>&1)
    rc=$?
    more=$(QT_QPA_PLATFORM=offscreen "$root/tools/netbox.sh" "$build/tests/tst_downloads" untrustedContentHost 2>&1)
    rc2=$?
    out=$(printf '%s\n%s\n' "$out" "$more")
    [ "$rc" -eq 0 ] && rc=$rc2
else
    out=$(QT_QPA_PLATFORM=offscreen "$root/tools/netbox.sh" "$build/tests/tst_faults" 2>&1)
    rc=$?
fi
rows=$(printf '%s\n' "$out" | sed -n 's/.*MATRIX|//p')
if [ -z "$rows" ]; then
    printf '%s\n' "$out" >&2
    echo "faultmatrix: the test printed no rows" >&2
    exit 2
fi
{
    echo "| fault | code shown | overlay | playback | bytes on disk / server | verdict | content requests |"
    echo "|---|---|---|---|---|---|---|"
    printf '%s\n' "$rows" | awk -F'|' '{ printf "| %s | %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6, $7 }'
}
total=$(printf '%s\n' "$rows" | wc -l)
passed=$(printf '%s\n' "$rows" | awk -F'|' '$6 == "pass"' | wc -l)
echo
echo "$passed of $total rows pass"
if [ "$rc" -ne 0 ]; then
    printf '%s\n' "$out" | grep -E 'FAIL!|Loc:|Actual|Expected' >&2
fi
exit "$rc"
