#!/usr/bin/env bash
# How well the real player keeps time over a long play: the drift of its
# pictures against the wall clock, and the offset between sound and picture.
#
#   bench/bench_clock.sh BUILD_DIR [WORK_DIR]
#
# A clip is made with Debian's ffmpeg (BENCH_CLOCK_SECONDS long, 600 by
# default; 640x360, 30 fps, no B-frames, key frames every 2 s): each picture
# carries its frame number as a stripe of 16 black or white cells across its
# top (most significant bit left) and as text, and the sound is silence but
# for a 1 kHz beep of 30 ms at every whole second (made sample by sample: a
# filter's timeline would cut it at its 1024-sample frames). It is packed with the velo
# packer into a bench course and played once through the real window, driven
# by xdotool as bench/bench_window.sh does (fresh profile, test publisher
# server inside tools/netbox.sh, window 1280x720, the course row then the
# item clicked). The player logs every painted frame (TARSILO_PAINT_LOG, see
# app/PlayStats.h): the frame's time stamp and CLOCK_MONOTONIC after its
# paint; the stamp tells which frame of the clip it is (see the figures). Meanwhile parec records the PulseAudio null sink's monitor, and the
# recorder notes CLOCK_MONOTONIC at every read.
#
# Figures:
# - drift: slope of painted media time against wall time over the whole
#   play, minus 1 (least squares), and the largest distance of a painted frame
#   from that line; the same for the play without its first two seconds.
# - the window benchmark's "clock" figure (media seconds over first picture to
#   the media's end) computed on this play, for comparison.
# - audio-video offset: for each beep found in the recording, the wall time of
#   its onset minus the wall time at which the frame of the same second was
#   painted (positive: the sound comes after its picture); min, median, max,
#   5th and 95th percentile.
#
# Wall time of the sound: the null sink renders (and hands to its monitor) a
# block of sound when its clock reaches the block's first sample; the block's
# samples then count as played one after the other at the sample rate. The
# recorder sees each block arrive; the earliest arrival, over the play, of a
# block's first sample relative to its position fixes the recording's time
# line (time = c + sample / rate). That time is when the sound server played
# the sound on its clock (CLOCK_MONOTONIC); it includes the server's own
# latency from stream to sink but no device's output latency (a null sink
# has none) and no delivery delay to the recorder beyond the smallest seen.
set -euo pipefail
# shellcheck source=bench/bench_lib.sh
source "$(dirname "$0")/bench_lib.sh"
bench_setup bench_clock "${1:?usage: bench_clock.sh BUILD_DIR [WORK_DIR]}" \
    "${2:-$(mktemp -d /tmp/tarsilo-bench-clock.XXXXXX)}"
seconds=${BENCH_CLOCK_SECONDS:-600}
for tool in xdotool parec; do
    command -v $tool >/dev/null || { echo "bench_clock: $tool is missing" >&2; exit 1; }
done
# Debian's python with Debian's numpy (another python3 may come first in PATH).
py=/usr/bin/python3
if ! $py -c 'import numpy' 2>/dev/null; then
    echo "numpy is missing: installing Debian's python3-numpy (used by this benchmark)" >&2
    apt-get install -y --no-install-recommends python3-numpy >/dev/null
fi

# --- the clip and the bench course (as bench_window.sh builds its own) ------
ITEM=c000000000000000000000c1
pub=$work/publisher
course=$pub/$LID/$CID
mkdir -p "$course"
mp4=$work/clock-$seconds.mp4
if [ ! -f "$mp4" ]; then
    echo "making a $seconds s clip ($(date -u +%T))"
    font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
    # geq: cell X/40 (16 cells) is white when bit 15-X/40 of the frame number is set.
    ffmpeg -v error -y \
        -f lavfi -i "color=c=black:size=640x40:rate=30:duration=$seconds,format=gray,geq=lum='255*bitand(floor(N/pow(2\,15-floor(X/40)))\,1)',format=yuv420p" \
        -f lavfi -i "testsrc2=size=640x320:rate=30:duration=$seconds,drawtext=fontfile=$font:fontsize=48:fontcolor=white:box=1:boxcolor=black:x=20:y=120:text='%{n} %{pts\:hms}'" \
        -f lavfi -i "aevalsrc=exprs='0.25*sin(2*PI*1000*t)*lt(mod(t\,1)\,0.03)':sample_rate=48000:duration=$seconds" \
        -filter_complex "[0:v][1:v]vstack=inputs=2,format=yuv420p[v]" -map "[v]" -map 2:a -ac 2 \
        -c:a aac -b:a 128k -c:v libx264 -preset veryfast -bf 0 -g 60 -pix_fmt yuv420p "$mp4.tmp.mp4"
    mv "$mp4.tmp.mp4" "$mp4"
fi
[ -f "$course/$ITEM.velo" ] && [ "$course/$ITEM.velo" -nt "$mp4" ] || "$velo" pack "$mp4" "$course/$ITEM.velo" >/dev/null
bench_course "$pub" "Clock course" "One clip with a frame counter and a beep every second." "[
 {\"_id\": \"$ITEM\", \"type\": \"vid\", \"stat\": 1, \"name\": \"Clock\", \"desc\": \"<p>H.264 and AAC.</p>\",
  \"time\": $((seconds * 1000)), \"size\": [$(stat -c %s "$course/$ITEM.velo"), 0], \"cdn\": [1, 0]}
]"

prof=$work/profile
bench_profile "$prof" 0 "$course" "$ITEM"

# --- the recorder: parec into a file, CLOCK_MONOTONIC of every read ------------
rec=$work/monitor.raw
times=$work/monitor.times
python3 - "$rec" "$times" <<'PY' &
import os, signal, subprocess, sys, time
raw, log = open(sys.argv[1], "wb"), open(sys.argv[2], "w")
p = subprocess.Popen(["parec", "-d", "nullsink.monitor", "--format=s16le", "--rate=48000", "--channels=1",
                      "--latency-msec=10", "--raw"], stdout=subprocess.PIPE, bufsize=0)
stop = False
def on_term(*_):
    global stop
    stop = True
signal.signal(signal.SIGTERM, on_term)
total = 0
fd = p.stdout.fileno()
while not stop:
    try:
        b = os.read(fd, 1 << 16)
    except InterruptedError:
        continue
    t = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    if not b: break
    raw.write(b)
    total += len(b)
    log.write(f"{t} {total // 2}\n")
p.terminate()
p.wait()
raw.close()
log.close()
PY
recorder=$!
trap 'kill $recorder 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$times" ] && break; sleep 0.05; done

# --- one play through the window ----------------------------------------------
stats=$work/stats.txt paints=$work/paints.txt
rm -f "$stats" "$paints"
echo "playing ($(date -u +%T)); load before: $(uptime)"
XDG_DATA_HOME=$prof TARSILO_STATS=$stats TARSILO_PAINT_LOG=$paints NETBOX_PUBLISHER=$pub TARSILO_SERVER=$server \
    "$src/tools/netbox.sh" "$player" >"$work/player.log" 2>&1 &
pid=$!
ok=1
{
    bench_wait_event "$stats" ready 30 &&
        win=$(xdotool search --sync --onlyvisible --classname tarsilo | head -1) &&
        xdotool windowmove --sync "$win" 0 0 windowsize --sync "$win" 1280 720 && sleep 0.3 &&
        bench_click 1100 90 && bench_wait_event "$stats" opened 30 && sleep 0.3 &&
        bench_click 1100 77 && bench_wait_event "$stats" started 30 &&
        # The pointer leaves the window: the bars hide and nothing else is painted.
        xdotool mousemove 1600 1000 &&
        bench_wait_event "$stats" ended $((seconds + 120)) &&
        sleep 1 &&
        # Taken once the play has ended (it pauses, back on its first
        # picture): a grab of the screen during the play would stall painting
        # for 200 ms.
        { import -window root "$work/end.png" 2>/dev/null || true; } &&
        xdotool mousemove --window "$win" 460 360 mousemove --window "$win" 700 40 && sleep 0.3 &&
        bench_click 900 32
} || ok=0
echo "load after: $(uptime)"
if [ $ok = 0 ]; then
    echo "bench_clock: the play failed; the player's steps and output:" >&2
    cat "$stats" "$work/player.log" >&2
    import -window root "$work/failed.png" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
fi
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill "$pid" 2>/dev/null || true
wait "$pid" || true
kill $recorder 2>/dev/null || true
wait $recorder 2>/dev/null || true
[ $ok = 1 ] || exit 1

# --- figures ------------------------------------------------------------------
# A painted frame is known by its time stamp in the packed file: the velo
# packer stamps each picture with the time of the audio packet it precedes
# (a whole number of the reader's packet steps, not the picture's own time),
# so the n-th picture of the file (no B-frames: decode order is display
# order) is frame n, shown at n / 30 s of the clip.
"$velo" dump "$course/$ITEM.velo" | awk '$2 == 1 { print $3 }' >"$work/video-pts.txt"
$py - "$paints" "$rec" "$times" "$stats" "$seconds" "$work/video-pts.txt" <<'PY'
import re, sys
import numpy as np
paints, raw, times, stats, seconds = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
RATE, FPS = 48000, 30
frame_of = {int(l): n for n, l in enumerate(open(sys.argv[6]))}

pts, wall, ended, unknown = [], [], None, 0
for line in open(paints):
    f = line.split()
    if f[0] == "paint":
        if int(f[1]) not in frame_of:
            unknown += 1
            continue
        pts.append(frame_of[int(f[1])] / FPS); wall.append(int(f[2]))
    elif f[0] == "ended" and ended is None: ended = int(f[1]) / 1e9
if unknown: print(f"{unknown} painted time stamps are not in the file")
pts = np.array(pts)
wall = np.array(wall) / 1e9
# The play to its end (after it the player seeks to 0 and pauses).
if ended is not None:
    keep = wall <= ended
    pts, wall = pts[keep], wall[keep]
jump = np.nonzero(np.diff(pts) < 0)[0]
if len(jump): pts, wall = pts[:jump[0] + 1], wall[:jump[0] + 1]
t0 = wall[0]
print(f"painted frames: {len(pts)} of {seconds * FPS}, media {pts[0]:.3f} .. {pts[-1]:.3f} s, "
      f"wall {wall[-1] - t0:.3f} s from the first picture to the last")

def fit(w, m, label):
    a, b = np.polyfit(w - t0, m, 1)
    res = m - (a * (w - t0) + b)
    i = int(np.argmax(np.abs(res)))
    print(f"{label}: drift {(a - 1) * 100:+.4f} % ({(a - 1) * 600:+.3f} s per 10 min); residuals: "
          f"max |{res[i] * 1000:+.1f}| ms at media {m[i]:.2f} s, rms {np.sqrt(np.mean(res ** 2)) * 1000:.1f} ms, "
          f"p99 {np.percentile(np.abs(res), 99) * 1000:.1f} ms")
    return a, b
a, b = fit(wall, pts, "whole play")
late = wall - t0 >= 2
fit(wall[late], pts[late], "after 2 s   ")
# Picture against picture: wall time minus media time, start to end.
lag = (wall - t0) - (pts - pts[0])
print(f"wall minus media (from the first picture): after 1 s {np.interp(1, pts - pts[0], lag) * 1000:+.0f} ms, "
      f"after 2 s {np.interp(2, pts - pts[0], lag) * 1000:+.0f} ms, at the end {lag[-1] * 1000:+.0f} ms")
gaps = np.diff(wall)
print(f"paint gaps: median {np.median(gaps) * 1000:.1f} ms, max {gaps.max() * 1000:.0f} ms at media "
      f"{pts[int(np.argmax(gaps)) + 1]:.2f} s, over 100 ms: {int(np.sum(gaps > 0.1))}")
if ended is not None:
    kv = {}
    for line in open(stats):
        if not line.startswith("event="): kv = dict(re.findall(r"(\w+)=(-?[\d.]+)", line))
    pw = float(kv.get("play_wall_ms", "nan"))
    print(f"window benchmark's clock: {seconds} s / (end - first picture) = {seconds} / {ended - t0:.3f} = "
          f"{seconds / (ended - t0):.4f} (PlayStats play_wall_ms {pw:.0f}); the end came "
          f"{(ended - wall[-1]) * 1000:.0f} ms after the last picture, whose media time is {pts[-1]:.3f} s")

# The recording's time line.
s = np.fromfile(raw, dtype="<i2").astype(np.int32)
tr = np.loadtxt(times, dtype=np.int64, ndmin=2)
rt, rn = tr[:, 0] / 1e9, tr[:, 1]
first = np.concatenate(([0], rn[:-1]))       # the first sample of each read
burst = np.concatenate(([True], np.diff(rt) > 0.002))  # a read that starts a block
c_all = rt[burst] - first[burst] / RATE
c = c_all.min()
slope = np.polyfit(rt[burst], first[burst], 1)[0]
print(f"recording: {len(s) / RATE:.1f} s, {burst.sum()} blocks of median {np.median(np.diff(first[burst])) / RATE * 1000:.0f} ms; "
      f"block arrival after its position: median {np.median(c_all - c) * 1000:.1f} ms, p95 "
      f"{np.percentile(c_all - c, 95) * 1000:.1f} ms (the earliest is the time line); "
      f"sink rate {slope:.1f} samples/s")

# Beep onsets: the first loud sample after 200 ms of quiet.
env = np.abs(s)
thr = 0.25 * np.percentile(env[env > 0], 99.9) if np.any(env > 0) else 1
loud = np.nonzero(env > thr)[0]
onsets = loud[np.concatenate(([True], np.diff(loud) > RATE // 5))]
ow = c + onsets / RATE
# The second of each beep, from the pictures' line; the frame of that second.
sec = np.rint(a * (ow - t0) + b).astype(int)
frame = np.rint(pts * FPS).astype(int)  # exact: pts holds frame / FPS
offsets, used, heard = [], [], []
for w_on, n in zip(ow, sec):
    if n < 0 or n >= seconds: continue
    k = np.nonzero(np.abs(frame - n * FPS) <= 2)[0]
    if len(k) == 0: continue
    j = k[np.argmin(np.abs(frame[k] - n * FPS))]
    shown = wall[j] - (frame[j] - n * FPS) / FPS  # a neighbour stands in for a frame not painted
    offsets.append(w_on - shown)
    used.append(n)
    heard.append(w_on)
offsets = np.array(offsets) * 1000
if len(offsets) == 0:
    print("no beeps found in the recording")
    sys.exit(0)
beeps = np.polyfit(np.array(used, float), np.array(heard), 1)[0]
print(f"beeps: {len(onsets)} found, {len(offsets)} matched to a painted frame (of {seconds}); "
      f"sound clock: {beeps:.6f} wall s per media s")
print(f"audio-video offset (sound onset minus picture, ms): min {offsets.min():+.1f} median {np.median(offsets):+.1f} "
      f"max {offsets.max():+.1f} p5 {np.percentile(offsets, 5):+.1f} p95 {np.percentile(offsets, 95):+.1f}; "
      f"outside +-40 ms: {int(np.sum(np.abs(offsets) > 40))}")
q = len(offsets) // 4 or 1
print("  by quarter of the play (median ms): " + " ".join(f"{np.median(offsets[i:i + q]):+.1f}" for i in range(0, len(offsets), q)))
print("  first ten: " + " ".join(f"{o:+.0f}" for o in offsets[:10]))
PY
echo "work folder: $work"
