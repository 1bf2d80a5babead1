#!/usr/bin/env bash
# The whole player against mpv on the same 60 s items, interleaved, 3 runs,
# medians. Each play starts the real player (the tarsilo executable) with a
# fresh profile whose library holds a bench course; the course's media are
# complete local files in its storage folder, and the test publisher server
# (tools/server, inside tools/netbox.sh) answers the course's opening. A user
# is played by xdotool: the window is sized to 1280x720, the course row and
# then the item are clicked on the course page (side panel open: 927 px of
# video), the item plays to its end, then the arrow keys seek BENCH_SEEKS
# times (10 s steps, key frames every 2 s), and the head bar's close button
# ends the player. The player writes its own figures (TARSILO_STATS, see
# app/PlayStats.h). Sound goes to the PulseAudio server's default sink (the
# null sink of tools/services.sh); pictures to $DISPLAY.
#
#   bench/bench_window.sh BUILD_DIR [WORK_DIR]
#
# Prints per item and player: CPU s per media s, peak RSS, frames painted of
# those in the media, launch to first picture, Play to first Paint (ours),
# seek to first frame (median of the seeks), underruns per minute (from
# PulseAudio's log, our stream only), media clock / wall clock (painted
# frames' time stamps against the wall clock, from the second picture to the
# last before the end: app/PlayStats.h); then the
# ratios to mpv. Players: the CPU surface ("cpu"), the GPU surface ("gpu",
# the "vgpu" setting), mpv --vo=x11 ("mpv") and mpv --vo=gpu ("mpvgl").
# BENCH_RUNS (3) and BENCH_SEEKS (20) change the work, BENCH_ITEMS ("1080 720
# audio") and BENCH_PLAYERS ("cpu gpu mpv mpvgl") choose; BENCH_QUEUE=1 adds,
# for each video item, a play on each surface that closes the side panel half
# way, for the frame queue's contents at 927 and at 1276 px of video.
set -euo pipefail
# shellcheck source=bench/bench_lib.sh
source "$(dirname "$0")/bench_lib.sh"
bench_setup bench_window "${1:?usage: bench_window.sh BUILD_DIR [WORK_DIR]}" \
    "${2:-$(mktemp -d /tmp/tarsilo-bench-window.XXXXXX)}"
runs=${BENCH_RUNS:-3}
seeks=${BENCH_SEEKS:-20}
pulselog=${PULSE_LOG:-/tmp/tarsilo-services/pulse.log}
for tool in mpv xdotool; do
    if ! command -v $tool >/dev/null; then
        echo "$tool is missing: installing Debian's $tool (used by this benchmark)" >&2
        apt-get install -y --no-install-recommends $tool >/dev/null
    fi
done
# Underruns are logged at debug level only; back to notice at the end.
pacmd set-log-level 4 >/dev/null 2>&1 || echo "cannot raise PulseAudio's log level: underruns not counted" >&2
trap 'pacmd set-log-level 2 >/dev/null 2>&1 || true' EXIT

# --- the bench course: publisher folder and a profile template ---------------
V1080=b00000000000000000001080
V720=b00000000000000000000720
AUDIO=b0000000000000000000000a
pub=$work/publisher
course=$pub/$LID/$CID
mkdir -p "$course"
make_clip() { # id size|audio
    local id=$1 kind=$2 mp4="$work/$1.mp4"
    [ -f "$course/$id.velo" ] && return
    if [ "$kind" = audio ]; then
        ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=60:sample_rate=48000" -ac 2 \
            -c:a aac -b:a 128k "$mp4"
    else
        ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=60:sample_rate=48000" \
            -f lavfi -i "testsrc2=size=$kind:rate=30:duration=60" -ac 2 -c:a aac -b:a 128k \
            -c:v libx264 -preset veryfast -profile:v high -pix_fmt yuv420p -g 60 "$mp4"
    fi
    "$velo" pack "$mp4" "$course/$id.velo" >/dev/null
}
make_clip $V1080 1920x1080
make_clip $V720 1280x720
make_clip $AUDIO audio
size() { stat -c %s "$course/$1.velo"; }
bench_course "$pub" "Bench course" "Three 60 s items." "[
 {\"_id\": \"$V1080\", \"type\": \"vid\", \"stat\": 1, \"name\": \"1080p30\", \"desc\": \"<p>H.264 and AAC.</p>\",
  \"time\": 60000, \"size\": [$(size $V1080), 0], \"cdn\": [1, 0]},
 {\"_id\": \"$V720\", \"type\": \"vid\", \"stat\": 1, \"name\": \"720p30\", \"desc\": \"<p>H.264 and AAC.</p>\",
  \"time\": 60000, \"size\": [$(size $V720), 0], \"cdn\": [1, 0]},
 {\"_id\": \"$AUDIO\", \"type\": \"aud\", \"stat\": 1, \"name\": \"Audio\", \"desc\": \"<p>AAC only.</p>\",
  \"time\": 60000, \"size\": [$(size $AUDIO), 0], \"cdn\": [1, 0]}
]"

# --- where a user clicks, in window coordinates at 1280x720 --------------------
# The side panel is the window's right 350 px. Rows are found on the pages as
# the tools/pageshots pictures show them; BENCH_SHOTS=1 saves a picture of
# each step into the work folder to check these.
course_row=(1100 90)              # the library's first course
item_y=([1080]=77 [720]=110 [0]=143) # the course page's rows: 1080p30, 720p30, Audio
video_point=(460 360)             # the middle of the playback area
close_button=(900 32)             # the head bar's close button (shows on pointer moves)
side_toggle=(897 690)             # the foot bar's side-panel button (shows on pointer moves)

shot() { [ "${BENCH_SHOTS:-0}" = 1 ] && import -window root "$work/shot-$1.png" 2>/dev/null || true; }

# The user's part of one play of ours, run beside the player.
drive() { # stats-file item-row-y side-close
    local stats=$1 y=$2 close_side=$3
    bench_wait_event "$stats" ready 30 || return 1
    win=$(xdotool search --sync --onlyvisible --classname tarsilo | head -1)
    xdotool windowmove --sync "$win" 0 0 windowsize --sync "$win" 1280 720
    sleep 0.3
    shot library
    bench_click "${course_row[@]}"
    bench_wait_event "$stats" opened 30 || { shot failed; return 1; }
    sleep 0.3
    shot course
    bench_click 1100 "$y"
    bench_wait_event "$stats" started 30 || { shot failed; return 1; }
    if [ "$close_side" = 1 ]; then
        sleep 30
        xdotool mousemove --window "$win" "${video_point[@]}"
        sleep 0.3
        bench_click "${side_toggle[@]}"
        sleep 0.5
        shot side-closed
    fi
    bench_wait_event "$stats" ended 90 || { shot failed; return 1; }
    shot ended
    # Focus to the window (a click on the video), then the arrow keys: four
    # forward, four back, and again, 10 s a step.
    bench_click "${video_point[@]}"
    sleep 0.5
    local k
    for k in $(seq "$seeks"); do
        if [ $(((k - 1) / 4 % 2)) = 0 ]; then xdotool key Right; else xdotool key Left; fi
        sleep 0.4
    done
    shot seeks
    xdotool mousemove --window "$win" "${video_point[@]}" mousemove --window "$win" 700 40
    sleep 0.3
    bench_click "${close_button[@]}"
}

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
    record "$tag" "$work/one.out" "$start"
}

# ours TAG ITEM VGPU [SIDE_CLOSE]: one play of the real player, driven.
ours() {
    local tag=$1 item=$2 vgpu=$3 close_side=${4:-0}
    local prof=$work/profile stats=$work/stats.txt start
    bench_profile "$prof" "$vgpu" "$course" $V1080 $V720 $AUDIO
    rm -f "$stats"
    start=$(wc -l <"$pulselog" 2>/dev/null || echo 0)
    XDG_DATA_HOME=$prof TARSILO_STATS=$stats NETBOX_PUBLISHER=$pub TARSILO_SERVER=$server \
        "$src/tools/netbox.sh" "$player" >"$work/player.log" 2>&1 &
    local pid=$!
    local y
    case $item in $V1080) y=${item_y[1080]} ;; $V720) y=${item_y[720]} ;; *) y=${item_y[0]} ;; esac
    if ! drive "$stats" "$y" "$close_side"; then
        echo "bench_window: $tag failed; the player's steps and output:" >&2
        cat "$stats" "$work/player.log" >&2
        import -window root "$work/failed-${tag// /-}.png" 2>/dev/null || true
        # Where its threads stand, for finding a stall.
        local tp
        tp=$(pgrep -n -f "^$player" || true)
        [ -n "$tp" ] && command -v gdb >/dev/null &&
            gdb -p "$tp" -batch -ex "thread apply all bt" >"$work/failed-${tag// /-}.bt" 2>&1 || true
        kill "$pid" 2>/dev/null || true
    fi
    # The close button ends the player; one that hangs is stopped after 30 s.
    local i
    for i in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
        echo "bench_window: $tag: the player did not close; stopped" >&2
        kill "$pid" 2>/dev/null || true
    fi
    wait "$pid" || true
    # The figures are the last line; the events before it are the player's steps.
    { grep -v '^event=' "$stats" 2>/dev/null | tail -1 || true; } >"$work/one.out"
    cp "$stats" "$work/stats-${tag// /-}.txt" 2>/dev/null || true
    record "$tag" "$work/one.out" "$start"
}

record() { # tag out-file pulse-log-start
    python3 - "$1" "$2" "$pulselog" "$3" >>"$work/results" <<'PY'
import re, sys
tag, out, log, start = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
text = open(out).read()
kv = dict(re.findall(r"(\w+)=(-?[\d.]+)(?=\s|$)", text))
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
    if m and current and (m.group(1) in ("mpv", "tarsilo")):
        names.add(current)
under = sum(1 for l in lines if re.search(r"(Implicit|Actual) underrun of '(.*)'", l) and
            re.search(r"underrun of '(.*)'", l).group(1) in names)
kv["log_underruns"] = str(under)
print(tag, " ".join(f"{k}={v}" for k, v in kv.items()))
PY
    grep -o 'queue_[0-9]*=[^ ]*' "$2" | sed "s/^/$1 /" >>"$work/queue" || true
}

mpv_play() { # tag mp4 vo-options...
    local tag=$1 file=$2
    shift 2
    BENCH_SEEKS=$seeks run "$tag" mpv --no-config --hwdec=no "$@" --ao=pulse --geometry=1280x720 \
        --keep-open=yes --force-window=yes --script="$here/mpv_figures.lua" "$file"
}

# mpv --vo=gpu under Xvfb and Mesa: the first context that starts is used.
gpu_vo=()
for ctx in x11egl x11; do
    if timeout 20 mpv --no-config --hwdec=no --vo=gpu --gpu-context=$ctx --ao=null --frames=5 --really-quiet \
        "$work/$V720.mp4" >/dev/null 2>&1; then
        gpu_vo=(--vo=gpu --gpu-context=$ctx)
        break
    fi
done
echo "mpv --vo=gpu: ${gpu_vo[*]:-does not start here (no GPU context); left out}"

: >"$work/results"
: >"$work/queue"
echo "clips and results in $work; load before: $(uptime)"
players=" ${BENCH_PLAYERS:-cpu gpu mpv mpvgl} "
items=()
for i in ${BENCH_ITEMS:-1080 720 audio}; do
    case $i in 1080) items+=($V1080) ;; 720) items+=($V720) ;; audio) items+=($AUDIO) ;; esac
done
for r in $(seq "$runs"); do
    for item in "${items[@]}"; do
        [[ $players == *" cpu "* ]] && ours "$item cpu $r" $item 0
        [[ $players == *" gpu "* ]] && ours "$item gpu $r" $item 1
        [[ $players == *" mpv "* ]] && mpv_play "$item mpv $r" "$work/$item.mp4" --vo=x11
        [[ $players == *" mpvgl "* ]] && [ ${#gpu_vo[@]} -gt 0 ] &&
            mpv_play "$item mpvgl $r" "$work/$item.mp4" "${gpu_vo[@]}"
    done
done
if [ "${BENCH_QUEUE:-0}" = 1 ]; then
    for item in "${items[@]}"; do
        [ "$item" = $AUDIO ] && continue
        ours "$item cpuq 1" $item 0 1
        ours "$item gpuq 1" $item 1 1
    done
fi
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
print(f"{'item':8} {'player':6} {'cpu/media_s':>11} {'rss_MiB':>8} {'painted/in':>11} {'handed':>6} {'dropped':>7} {'launch_ms':>9} {'play_ms':>7} {'seek_ms':>7} {'under/min':>9} {'clock':>6}   to mpv x11 (cpu rss launch seek) | to mpv gpu")
for item in names:
    m, g = rows.get((item, "mpv"), []), rows.get((item, "mpvgl"), [])
    media = 60.0
    for player in ("cpu", "gpu", "mpv", "mpvgl"):
        rs = rows.get((item, player))
        if not rs: continue
        mpv = player.startswith("mpv")
        cpu = med(rs, "cpu_s") / media
        launch = med(rs, "launch_to_picture_ms")
        if mpv:
            clock = float("nan")
            inm = 1800 if item != "b0000000000000000000000a" else 0
            dropped = med(rs, "frames_dropped") + med(rs, "vo_dropped") if inm else 0
            painted = inm - dropped if inm else 0
            handed = float("nan")
        else:
            # Painted frames' time stamps over the wall time between them, from
            # the second picture (the first stands until the sound starts) to
            # the last before the end; older builds: media length over first
            # picture to the end event, which counts the sound's start-up.
            clock = med(rs, "media_clock")
            if clock != clock:
                wall = med(rs, "play_wall_ms")
                clock = media * 1000 / wall if wall > 0 else float("nan")
            inm = med(rs, "frames_in_media")
            painted = med(rs, "frames_painted")
            handed = med(rs, "frames_handed")
            dropped = med(rs, "frames_dropped")
        rss = med(rs, "peak_rss_kib") / 1024
        under = med(rs, "log_underruns") / (media / 60)
        play = med(rs, "play_to_paint_ms") if not mpv else float("nan")
        seek = med(rs, "seek_to_frame_ms")
        def ratios(ref):
            if not ref: return ""
            c, r, l, s = med(ref, "cpu_s") / media, med(ref, "peak_rss_kib") / 1024, med(ref, "launch_to_picture_ms"), med(ref, "seek_to_frame_ms")
            return f"x{cpu / c:.2f} x{rss / r:.2f} x{launch / l:.2f} x{seek / s:.2f}"
        text = "" if mpv else f"{ratios(m)} | {ratios(g)}"
        print(f"{names[item]:8} {player:6} {cpu:11.3f} {rss:8.1f} {painted:5.0f}/{inm:<5.0f} {handed:6.0f} {dropped:7.0f} {launch:9.0f} {play:7.0f} {seek:7.0f} {under:9.1f} {clock:6.3f}   {text}")
print("per run (item player run: cpu_s peak_rss_kib painted/handed/in launch play seek underruns):")
for line in open(sys.argv[1]):
    item, player, run, *kv = line.split()
    d = dict(x.split("=", 1) for x in kv)
    print(f"  {names.get(item, item):8} {player:6} {run}: {d.get('cpu_s','-')} {d.get('peak_rss_kib','-')} "
          f"{d.get('frames_painted','-')}/{d.get('frames_handed','-')}/{d.get('frames_in_media','-')} "
          f"{d.get('launch_to_picture_ms','-')} {d.get('play_to_paint_ms','-')} {d.get('seek_to_frame_ms','-')} {d.get('log_underruns','-')}")
PY
if [ -s "$work/queue" ]; then
    echo "frame queue while playing (Player queue frames, of them video frames held between decoder and surface):"
    cat "$work/queue"
fi
