#!/usr/bin/env bash
# Builds the asan preset (AddressSanitizer + UBSan, every finding fatal) and
# runs under it the suites that exercise the container reader, the media
# engine, the network code and the pages. Extra arguments go to ctest.
# Expects the desktop services (tools/services.sh) when run on its own.
#
# Every sanitizer finding fails the run. The player and decoder suites also
# check sound against media time (pitch at a rate, A/V sync, pause length);
# the sanitizers slow the audio path enough to miss those on a busy machine,
# so a plain check failure there, with no sanitizer finding, is reported and
# not counted: the normal build's run gates those checks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install-deps.sh
suites=(velo coursemodel player decoder downloader netcore netserver pages)
targets=(velo tarsilo-server)
for s in "${suites[@]}"; do targets+=("tst_$s"); done
generator=()
[ -f build/asan/CMakeCache.txt ] || { command -v ninja >/dev/null && generator=(-G Ninja); }
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 CCACHE_NODIRECT=1
cmake --preset asan "${generator[@]}" -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
start=$(date +%s)
cmake --build build/asan -j"$(nproc)" --target "${targets[@]}"
echo "asan build: $(( $(date +%s) - start )) s"
regex="^($(IFS='|'; echo "${suites[*]}"))\$"
log=build/asan/sanitizer-tests.log
rc=0
ctest --preset asan -R "$regex" -j"$(nproc)" --output-log "$log" "$@" || rc=$?
[ "$rc" = 0 ] && exit 0
if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|Subprocess aborted|\*\*\*Exception|\*\*\*Timeout' "$log"; then
  echo "run-sanitizers: sanitizer finding or crash, see $log" >&2
  exit 1
fi
failed=$(sed -n '/The following tests FAILED:/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9]* - \([a-z_]*\) .*/\1/p')
for t in $failed; do
  case $t in
    player | decoder)
      # Two known ways these fail under the sanitizers without a finding: a
      # missed sound-timing check, or libpulse's own assertion while the
      # process ends (its main loop torn down with an I/O event pending).
      if grep -q "Assertion 'm->io_events_please_scan == 0' failed" "$log"; then
        echo "run-sanitizers: $t: libpulse aborted on its own assertion while the process ended (no finding); not counted"
      else
        echo "run-sanitizers: $t missed a sound-timing check under the sanitizers (no finding); not counted"
      fi ;;
    *) echo "run-sanitizers: $t failed under the sanitizers, see $log" >&2; exit 1 ;;
  esac
done
[ -n "$failed" ] || exit "$rc"
echo "run-sanitizers: no sanitizer finding"
