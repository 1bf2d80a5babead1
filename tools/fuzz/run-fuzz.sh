#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UBSan) and runs
# each for a bounded time on the seed corpus kept beside this script.
#
#   run-fuzz.sh [SECONDS=600] [WORK_DIR] [TARGET...]
#
# Targets: course (course documents through the course model), pages (the
# same documents through the course page, its rows and the text overlay, on
# the offscreen platform), refresh (the refresh answer parser), velo (the .velo
# container reader). Run it for the
# default 10 minutes before changing those parts. New inputs are kept in
# WORK_DIR/corpus/<target> (the seeds in the repository are not changed); a
# crash, leak, time-out or oversized allocation stops that target, leaves its
# input in WORK_DIR/<target>/ and makes the exit status non-zero. Reproduce one
# with: build/fuzz/tools/fuzz/<target>_fuzz <crash file>
set -euo pipefail
secs=${1:-600}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=${2:-${TMPDIR:-/tmp}/tarsilo-fuzz}
shift $(($# < 2 ? $# : 2))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(course pages refresh velo)
mkdir -p "$work"

# The targets and every library they link, built with clang under the fuzz
# preset (build/fuzz).
command -v ninja >/dev/null && [ ! -f "$root/build/fuzz/CMakeCache.txt" ] && generator=(-G Ninja) || generator=()
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 CCACHE_NODIRECT=1
(cd "$root" && cmake --preset fuzz "${generator[@]}" -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null)
cmake --build "$root/build/fuzz" -j"$(nproc)" --target "${targets[@]/%/_fuzz}"
bin=$root/build/fuzz/tools/fuzz

status=0
summary=()
for t in "${targets[@]}"; do
  mkdir -p "$work/corpus/$t" "$work/$t"
  # The JSON targets hold only Qt value types; Qt's parser leaks on broken
  # documents (lsan.supp), and checking for leaks after each such input costs
  # three to five times the executions, so only the .velo target checks leaks.
  extra=(-dict="$here/course.dict" -detect_leaks=0 -rss_limit_mb=2048 -malloc_limit_mb=512)
  # The reader's memory must follow the bytes it reads (inputs of 64 KiB at
  # most), whatever sizes a header declares: tight limits catch a count that
  # reserves.
  [ "$t" = velo ] && extra=(-rss_limit_mb=512 -malloc_limit_mb=64)
  log=$work/$t.log
  rc=0
  # The first corpus folder takes new inputs; the second holds the seeds.
  (cd "$work/$t" && LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" "$bin/${t}_fuzz" -max_total_time="$secs" \
      -max_len=65536 -timeout=20 -print_final_stats=1 "${extra[@]}" \
      "$work/corpus/$t" "$here/corpus/$t") >"$log" 2>&1 || rc=$?
  edges=$(sed -n 's/.*Loaded [0-9]* modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" | head -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  corp=$(find "$work/corpus/$t" "$here/corpus/$t" -type f | wc -l)
  verdict=clean
  if [ "$rc" != 0 ]; then
    verdict="FAILED (exit $rc, see $log)"
    status=1
    grep -E 'ERROR: |SUMMARY: |fuzz check failed|Test unit written' "$log" | head -6 >&2 || true
  fi
  pct=$(awk -v c="${cov:-0}" -v e="${edges:-0}" 'BEGIN { if (e > 0) printf "%.1f", 100 * c / e; else print "?" }')
  summary+=("$(printf '%-8s %6ss %12s %9s %7s/%-7s %5s%% %8s %6s  %s' "$t" "$secs" "${runs:-?}" "${rate:-?}" \
    "${cov:-?}" "${edges:-?}" "$pct" "${ft:-?}" "$corp" "$verdict")")
done

printf '%-8s %7s %12s %9s %15s %6s %8s %6s  %s\n' target time executions exec/s "edges cov/all" "" features inputs verdict
printf '%s\n' "${summary[@]}"
bad=$(grep -c FAILED <<<"$(printf '%s\n' "${summary[@]}")" || true)
echo "fuzz: $(( ${#targets[@]} - bad )) passed, $bad failed"
exit $status
