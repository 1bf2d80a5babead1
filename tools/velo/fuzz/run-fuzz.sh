#!/usr/bin/env bash
# Builds the .velo reader fuzz target with clang's libFuzzer and runs it for a
# bounded time. Usage: run-fuzz.sh [SECONDS=600] [WORK_DIR]
# Crashes, leaks and oversized allocations stop the run and leave a
# crash-*/leak-*/oom-* file in WORK_DIR; the exit status is then non-zero.
set -euo pipefail
secs=${1:-600}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
work=${2:-${TMPDIR:-/tmp}/tarsilo-velo-fuzz}
mkdir -p "$work/corpus"
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" $(pkg-config --cflags libavformat libavcodec libavutil) \
  "$here/velo_fuzz.cpp" "$root/media/VeloReader.cpp" \
  $(pkg-config --libs libavformat libavcodec libavutil) -o "$work/velo_fuzz"
# Seeds: small valid files packed from ffmpeg clips, when velo and ffmpeg are at hand.
velo=${VELO:-$root/build/container/tools/velo/velo}
if [ -x "$velo" ] && command -v ffmpeg >/dev/null && [ ! -e "$work/corpus/av.velo" ]; then
  ffmpeg -v error -y -f lavfi -i sine=d=1 -f lavfi -i testsrc2=s=32x24:r=10:d=1 \
    -c:v libx264 -g 4 -c:a aac "$work/seed.mp4"
  "$velo" pack "$work/seed.mp4" "$work/corpus/av.velo" >/dev/null
  ffmpeg -v error -y -f lavfi -i sine=d=0.6 -c:a aac "$work/seed.m4a"
  "$velo" pack "$work/seed.m4a" "$work/corpus/a.velo" >/dev/null
fi
cd "$work"
exec ./velo_fuzz -max_total_time="$secs" -rss_limit_mb=2048 -malloc_limit_mb=512 \
  -max_len=65536 -print_final_stats=1 corpus
