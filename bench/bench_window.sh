#!/usr/bin/env bash
# The playback area in a 1280x720 window (bench_window: the real Decoder,
# Player, sound output and video surfaces, side panel open) against mpv on the
# same 60 s items, interleaved, 3 runs, medians. Sound goes to the PulseAudio
# server's default sink (the null sink of tools/services.sh); pictures to $DISPLAY.
#
#   bench/bench_window.sh BUILD_DIR [WORK_DIR]
#
# Prints per item and player: CPU s per media s, peak RSS, frames painted of
# those in the media, launch to first picture, Play to first Paint (ours),
# seek to first frame (median of BENCH_SEEKS key-frame seeks), underruns per
# minute (from PulseAudio's log, our stream only), media clock / wall clock;
# then the ratios to mpv. BENCH_RUNS (3) and BENCH_SEEKS (20) change the work.
set -euo pipefail
build=${1:?usage: bench_window.sh BUILD_DIR [WORK_DIR]}
work=${2:-$(mktemp -d /tmp/tarsilo-bench-window.XXXXXX)}
runs=${BENCH_RUNS:-3}
export BENCH_SEEKS=${BENCH_SEEKS:-20}
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bench/bench_window"
velo="$build/tools/velo/velo"
pulselog=${PULSE_LOG:-/tmp/tarsilo-services/pulse.log}
mkdir -p "$work"

if ! command -v mpv >/dev/null; then
    echo "mpv is missing: installing Debian's mpv (reference player of this benchmark)" >&2
    apt-get install -y --no-install-recommends mpv >/dev/null
fi
# Underruns are logged at debug level only; back to notice at the end.
pacmd set-log-level 4 >/dev/null 2>&1 || echo "cannot raise PulseAudio's log level: underruns not counted" >&2
trap 'pacmd set-log-level 2 >/dev/null 2>&1 || true' EXIT

make_clip() { # id size|audio
    local id=$1 kind=$2 mp4="$work/$1.mp4"
    [ -f "$work/$id.velo" ] && return
    if [ "$kind" = audio ]; then
        ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=60:sample_rate=48000" -ac 2 \
            -c:a aac -b:a 128k "$mp4"
    else
        ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=60:sample_rate=48000" \
            -f lavfi -i "testsrc2=size=$kind:rate=30:duration=60" -ac 2 -c:a aac -b:a 128k \
            -c:v libx264 -preset veryfast -profile:v high -pix_fmt yuv420p -g 60 "$mp4"
    fi
    "$velo" pack "$mp4" "$work/$id.velo" >/dev/null
}
make_clip b00000000000000000001080 1920x1080
make_clip b00000000000000000000720 1280x720
make_clip b0000000000000000000000a audio

# run TAG CMD...: one play; appends "TAG key=value..." to $work/results.
run() {
    local tag=$1
    shift
    local start
    start=$(wc -l <"$pulselog" 2>/dev/null || echo 0)
    python3 - "$work/one.out" "$@" <<'PY'
import resource, subprocess, sys, time
t = time.monotonic()
p = subprocess.run(sys.argv[2:], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
with open(sys.argv[1], "w") as f:
    f.write(f"pid={p.returncode} cpu_s={r.ru_utime + r.ru_stime:.3f} peak_rss_kib={r.ru_maxrss} wall_ms={(time.monotonic() - t) * 1000:.0f}\n")
    f.write(p.stdout + p.stderr)
PY
    python3 - "$tag" "$work/one.out" "$pulselog" "$start" "$2" >>"$work/results" <<'PY'
import re, sys
tag, out, log, start, first = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
text = open(out).read()
kv = dict(re.findall(r"(\w+)=(-?[\d.]+)", text))
# Our stream: the sink inputs this run created, named by the program.
try:
    lines = open(log, errors="replace").read().splitlines()[start:]
except OSError:
    lines = []
names, current = set(), None
for l in lines:
    m = re.search(r'Created input \d+ "(.*?)" on', l)
    if m: current = m.group(1)
    m = re.search(r'application.process.binary = "(.*?)"', l)
    if m and current and (m.group(1) in ("mpv", "bench_window")):
        names.add(current)
under = sum(1 for l in lines if re.search(r"(Implicit|Actual) underrun of '(.*)'", l) and
            re.search(r"underrun of '(.*)'", l).group(1) in names)
kv["log_underruns"] = str(under)
print(tag, " ".join(f"{k}={v}" for k, v in kv.items()))
PY
}

echo "clips in $work; load before: $(uptime)"
for r in $(seq "$runs"); do
    for item in b00000000000000000001080 b00000000000000000000720 b0000000000000000000000a; do
        f="$work/$item.velo"
        mp4="$work/$item.mp4"
        run "$item cpu $r" "$bench" "$f" --side-open --seeks "$BENCH_SEEKS"
        [ "$item" != b0000000000000000000000a ] && run "$item gpu $r" "$bench" "$f" --gpu --side-open --seeks "$BENCH_SEEKS"
        run "$item mpv $r" mpv --no-config --hwdec=no --vo=x11 --ao=pulse --geometry=1280x720 --keep-open=yes \
            --force-window=yes --script="$here/mpv_figures.lua" "$mp4"
    done
done
echo "load after: $(uptime)"

python3 - "$work/results" <<'PY'
import collections, statistics, sys
rows = collections.defaultdict(list)
for line in open(sys.argv[1]):
    item, player, _run, *kv = line.split()
    rows[(item, player)].append(dict(x.split("=", 1) for x in kv))
def med(rs, key):
    v = [float(r[key]) for r in rs if key in r and float(r[key]) >= 0]
    return statistics.median(v) if v else float("nan")
names = {"b00000000000000000001080": "1080p30", "b00000000000000000000720": "720p30", "b0000000000000000000000a": "audio"}
print(f"{'item':8} {'player':6} {'cpu/media_s':>11} {'rss_MiB':>8} {'painted/in':>13} {'launch_ms':>9} {'play_ms':>8} {'seek_ms':>8} {'under/min':>9} {'clock':>6}   ratios to mpv (cpu rss launch seek)")
for item in names:
    m = rows.get((item, "mpv"), [])
    media = 60.0
    for player in ("cpu", "gpu", "mpv"):
        rs = rows.get((item, player))
        if not rs: continue
        if player == "mpv":
            cpu = med(rs, "cpu_s") / media
            launch = med(rs, "launch_to_picture_ms")
            clock = float("nan")
            inm = 1800 if item != "b0000000000000000000000a" else 0
            painted = inm - med(rs, "frames_dropped") - med(rs, "vo_dropped") if inm else 0
        else:
            cpu = med(rs, "cpu_s") / media
            launch = med(rs, "launch_to_picture_ms")
            wall = med(rs, "play_wall_ms")
            clock = media * 1000 / wall if wall > 0 else float("nan")  # first picture to the end
            inm = med(rs, "frames_in_media")
            painted = med(rs, "frames_painted")
        rss = med(rs, "peak_rss_kib") / 1024
        under = med(rs, "log_underruns") / (media / 60)
        play = med(rs, "play_to_paint_ms") if player != "mpv" else float("nan")
        seek = med(rs, "seek_to_frame_ms")
        mc, mr, ml, ms = med(m, "cpu_s") / media, med(m, "peak_rss_kib") / 1024, med(m, "launch_to_picture_ms"), med(m, "seek_to_frame_ms")
        ratios = f"x{cpu / mc:.2f} x{rss / mr:.2f} x{launch / ml:.2f} x{seek / ms:.2f}" if player != "mpv" else ""
        print(f"{names[item]:8} {player:6} {cpu:11.3f} {rss:8.1f} {painted:6.0f}/{inm:<6.0f} {launch:9.0f} {play:8.0f} {seek:8.0f} {under:9.1f} {clock:6.3f}   {ratios}")
PY
