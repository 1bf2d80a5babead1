#!/usr/bin/env bash
# Media engine benchmark: plays the same items in real time through the
# headless harness (tools/mediaplay, real sound output) and through mpv and
# ffplay, and prints CPU seconds per media second and peak RSS side by side,
# with the harness's start-up and seek latencies.
#
#   bench/bench_media.sh BUILD_DIR [WORK_DIR]
#
# Needs a PulseAudio server (the null sink is fine: tools/services.sh start).
# ffplay shows its video only with an X display ($DISPLAY, e.g. Xvfb); without
# one it runs with -nodisp, which decodes the audio only, and says so.
# BENCH_SECONDS (default 60) sets the length of the clips.
set -euo pipefail
build=${1:?usage: bench_media.sh BUILD_DIR [WORK_DIR]}
work=${2:-$(mktemp -d /tmp/tarsilo-bench-media.XXXXXX)}
seconds=${BENCH_SECONDS:-60}
mediaplay="$build/tools/mediaplay/mediaplay"
velo="$build/tools/velo/velo"
mkdir -p "$work"

# run NAME CMD...: runs CMD, prints "cpu_s peak_rss_kib" of it and its children.
measure() {
    python3 - "$@" <<'PY'
import resource, subprocess, sys
p = subprocess.run(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{r.ru_utime + r.ru_stime:.3f} {r.ru_maxrss} {p.returncode}")
sys.stderr.write(p.stdout or "")
PY
}

# row ITEM PLAYER CPU RSS MPV_CPU MPV_RSS
row() {
    python3 -c "
import sys
item, name, c, r, mc, mr, s = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]), int(sys.argv[6]), float(sys.argv[7])
print(f'{item:<10} {name:<9} {c / s:14.4f} {r / 1024:14.1f}   cpu x{c / mc:.2f}  rss x{r / mr:.2f}')
" "$1" "$2" "$3" "$4" "$5" "$6" "$seconds"
}

make_clip() { # id size|audio
    local id=$1 kind=$2 mp4="$work/$1.mp4"
    [ -f "$work/$id.velo" ] && return
    if [ "$kind" = audio ]; then
        ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=$seconds:sample_rate=48000" -ac 2 \
            -c:a aac -b:a 128k "$mp4"
    else
        ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=$seconds:sample_rate=48000" \
            -f lavfi -i "testsrc2=size=$kind:rate=30:duration=$seconds" -ac 2 -c:a aac -b:a 128k \
            -c:v libx264 -preset veryfast -profile:v high -pix_fmt yuv420p -g 60 "$mp4"
    fi
    "$velo" pack "$mp4" "$work/$id.velo" >/dev/null
}

echo "clips in $work ($seconds s each)"
make_clip b00000000000000000001080 1920x1080
make_clip b00000000000000000000720 1280x720
make_clip b0000000000000000000000a audio

printf "%-10s %-9s %14s %14s   %s\n" item player cpu_s/media_s peak_rss_MiB "ratios to mpv"
for item in b00000000000000000001080:1920x1080 b00000000000000000000720:1280x720 b0000000000000000000000a:audio; do
    id=${item%%:*}
    size=${item##*:}
    w=1280 h=720
    [ "$size" != audio ] && { w=${size%x*}; h=${size#*x}; }
    # The harness scales to the output size and converts to RGB32; mpv and
    # ffplay are asked for the same.
    read -r hc hr _ < <(measure "$mediaplay" "$work/$id.velo" --size "${w}x${h}" 2>"$work/harness.out")
    if [ "$size" = audio ]; then
        read -r mc mr _ < <(measure mpv --no-config --really-quiet --hwdec=no --ao=pulse --vo=null "$work/$id.mp4")
    else
        read -r mc mr _ < <(measure mpv --no-config --really-quiet --hwdec=no --ao=pulse --vo=null \
            --vf="scale=$w:$h,format=bgra" "$work/$id.mp4")
    fi
    if [ -n "${DISPLAY:-}" ] && [ "$size" != audio ]; then
        fnote=""
        read -r fc fr _ < <(SDL_AUDIODRIVER=pulse measure ffplay -v quiet -autoexit -x "$w" -y "$h" "$work/$id.mp4")
    else
        fnote=" (no display: audio only)"
        read -r fc fr _ < <(SDL_AUDIODRIVER=pulse measure ffplay -v quiet -autoexit -nodisp "$work/$id.mp4")
    fi
    row "$size" harness "$hc" "$hr" "$mc" "$mr"
    row "$size" mpv "$mc" "$mr" "$mc" "$mr"
    row "$size" "ffplay$fnote" "$fc" "$fr" "$mc" "$mr"
    if [ "$size" != audio ]; then
        painted=$(grep -o 'frames=[0-9]*' "$work/harness.out" | cut -d= -f2)
        echo "           (harness painted ${painted:-?} of $((seconds * 30)) frames)"
    fi
done

# Start-up and seek latency of the harness on a local file: medians of 7 runs.
echo
echo "harness latencies, 720p item, medians of 7 runs:"
for i in 1 2 3 4 5 6 7; do
    "$mediaplay" "$work/b00000000000000000000720.velo" --seconds 3 --seek $((10 + i * 5)) 2>/dev/null
done | python3 -c "
import sys, statistics
rows = [dict(kv.split('=') for kv in line.split()) for line in sys.stdin if 'started_ms' in line]
for key in ('started_ms', 'first_paint_ms', 'seek_to_paint_ms'):
    v = [int(r[key]) for r in rows if int(r[key]) >= 0]
    print(f'  {key:18} median {statistics.median(v):6.0f}   (runs: {v})')
"
