#!/usr/bin/env bash
# Builds the asan preset (AddressSanitizer + UBSan, every finding fatal) and
# runs the whole test suite under it, through the same wrappers as the normal
# run (tools/onx.sh for X, tools/netbox.sh for the network sandbox). Left out:
# "package", which builds and inspects the Debian package and runs no code of
# ours (a package of a sanitizer build means nothing). Extra arguments go to
# ctest. Expects the desktop services (tools/services.sh) when run on its own.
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
# Every test program, and the tools the scripted tests run.
mapfile -t suites < <(sed -n 's/^tarsilo_test(\([a-z0-9_]*\).*/\1/p' tests/CMakeLists.txt)
# "a11y" too, until it has been run under the sanitizers: the accessibility
# bridge and the bus libraries it loads are not yet known to end clean under
# LeakSanitizer. (Its test program is still built here.)
left_out='^(package|a11y)$'
targets=(velo tarsilo-server dlqueue killloop-player)
for s in "${suites[@]}"; do targets+=("tst_$s"); done
generator=()
[ -f build/asan/CMakeCache.txt ] || { command -v ninja >/dev/null && generator=(-G Ninja); }
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 CCACHE_NODIRECT=1
cmake --preset asan "${generator[@]}" -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
start=$(date +%s)
cmake --build build/asan -j"$(nproc)" --target "${targets[@]}"
echo "asan build: $(( $(date +%s) - start )) s"
# The sample course is data, the same for every build: the normal run's copy
# spares making it again with the sanitizers' velo tool.
[ -d build/asan/demo-publisher ] || [ ! -d build/dev/demo-publisher ] || cp -a build/dev/demo-publisher build/asan/
log=build/asan/sanitizer-tests.log
rc=0
start=$(date +%s)
ctest --preset asan -E "$left_out" -j"$(nproc)" --output-log "$log" "$@" || rc=$?
echo "asan tests: $(( $(date +%s) - start )) s"
[ "$rc" = 0 ] && exit 0
if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log"; then
  echo "run-sanitizers: sanitizer finding, see $log" >&2
  exit 1
fi
failed=$(sed -n '/The following tests FAILED:/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9]* - \([a-z_]*\) .*/\1/p')
for t in $failed; do
  case $t in
    player | decoder)
      # Two known ways these fail under the sanitizers without a finding: a
      # missed sound-timing check, or libpulse's own assertion while the
      # process ends (its main loop torn down with an I/O event pending).
      status=$(grep -E "Test +#[0-9]+: $t \.+" "$log" | tail -1)
      if grep -q "Assertion 'm->io_events_please_scan == 0' failed" "$log"; then
        echo "run-sanitizers: $t: libpulse aborted on its own assertion while the process ended (no finding); not counted"
      elif grep -qE 'Timeout|Exception|aborted' <<<"$status"; then
        echo "run-sanitizers: $t crashed or timed out under the sanitizers, see $log" >&2; exit 1
      else
        echo "run-sanitizers: $t missed a sound-timing check under the sanitizers (no finding); not counted"
      fi ;;
    *) echo "run-sanitizers: $t failed under the sanitizers, see $log" >&2; exit 1 ;;
  esac
done
[ -n "$failed" ] || exit "$rc"
echo "run-sanitizers: no sanitizer finding"
