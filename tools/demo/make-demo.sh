#!/usr/bin/env bash
# make-demo.sh [--velo PATH] [--force] OUT
#
# Makes the demo publisher folder OUT for tools/server (layout: tools/server/README.md):
# one course with items before its first segment and two segments, holding
#   - three videos: a welcome clip, one with a low-complexity variant, and a long one
#     (6.5 minutes) with chapters;
#   - two audio items, one with its own picture and one without;
#   - a text page with headings, two pictures side by side, a wide picture, a preformatted
#     line and a Farsi paragraph, and a page of downloadable files;
#   - three exams: a prerequisite with a minimum mark and a retake wait, a timed one,
#     and an online one.
# Media are made here with ffmpeg (moving patterns, tones, espeak-ng narration) and packed
# with our velo tool; pictures are made with ffmpeg too. A folder that is already complete
# is left as it is unless --force is given.
#
# The course identity is written to OUT/course.env (LID=..., CID=...).
# velo is found as --velo, $VELO, or <build>/tools/velo/velo of a build tree next to this
# script's source tree.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=$(cd "$here/../.." && pwd)
VERSION=2
VELO=${VELO:-}
force=0
out=""
while [ $# -gt 0 ]; do
    case "$1" in
        --velo) VELO=$2; shift 2 ;;
        --force) force=1; shift ;;
        -h|--help) sed -n '2,20p' "${BASH_SOURCE[0]}"; exit 0 ;;
        *) [ -z "$out" ] || { echo "make-demo: one output folder only" >&2; exit 2; }; out=$1; shift ;;
    esac
done
[ -n "$out" ] || { echo "usage: make-demo.sh [--velo PATH] [--force] OUT" >&2; exit 2; }

if [ -z "$VELO" ]; then
    for c in "$PWD/tools/velo/velo" "$src"/build/*/tools/velo/velo; do
        if [ -x "$c" ] && { [ -z "$VELO" ] || [ "$c" -nt "$VELO" ]; }; then VELO=$c; fi
    done
fi
[ -n "$VELO" ] && [ -x "$VELO" ] || { echo "make-demo: velo not found; build the target velo or pass --velo" >&2; exit 1; }
for tool in ffmpeg ffprobe espeak-ng; do
    command -v $tool >/dev/null || { echo "make-demo: $tool is missing (tools/install-deps.sh)" >&2; exit 1; }
done

mkdir -p "$out"
out=$(cd "$out" && pwd)
if [ "$force" = 0 ] && [ "$(cat "$out/.demo-complete" 2>/dev/null)" = "$VERSION" ]; then
    echo "make-demo: $out is complete already"
    exit 0
fi
rm -f "$out/.demo-complete"

LID=64d1b0a0c0ffee0000000001
CID=64d1c0a0c0ffee0000000001
course=$out/$LID/$CID
work=$(mktemp -d "${TMPDIR:-/tmp}/make-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$course" "$out/img"

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# drawtext needs a usable font; without one the clips simply carry no caption.
caption=1
ff -f lavfi -i "color=c=black:s=64x64:d=0.1" -vf "drawtext=text=x:fontsize=12" -f null - 2>/dev/null || caption=0
title() { # text -> a drawtext filter showing the text (a no-op without a font)
    if [ "$caption" = 1 ]; then
        printf "drawtext=text='%s':fontcolor=white:fontsize=28:box=1:boxcolor=black@0.5:x=20:y=20" "$1"
    else
        printf "null"
    fi
}
clock() { # a drawtext filter showing the running time, so a seek can be checked by eye
    if [ "$caption" = 1 ]; then
        printf "drawtext=text='%%{pts\\:hms}':fontcolor=yellow:fontsize=36:box=1:boxcolor=black@0.5:x=20:y=h-60"
    else
        printf "null"
    fi
}

narrate() { # text out.wav
    espeak-ng -v en -s 150 -w "$2" "$1"
}

# Audio track: the narration at the start over a quiet tone, for the whole length.
# video clip: id seconds pattern title narration [low]
make_video() {
    local id=$1 secs=$2 pattern=$3 title=$4 text=$5 low=${6:-}
    narrate "$text" "$work/$id.wav"
    local audio="[1:a]aresample=44100,apad,atrim=0:$secs[n];[2:a]volume=0.06[t];[n][t]amix=inputs=2:duration=first:normalize=0[a]"
    ff -f lavfi -t "$secs" -i "$pattern" -i "$work/$id.wav" -f lavfi -t "$secs" -i "sine=frequency=220:sample_rate=44100" \
        -filter_complex "[0:v]$(title "$title"),$(clock),format=yuv420p[v];$audio" -map "[v]" -map "[a]" \
        -c:v libx264 -preset superfast -crf 30 -g 50 -c:a aac -b:a 96k -ac 2 -t "$secs" "$work/$id.mp4"
    "$VELO" pack "$work/$id.mp4" "$course/$id.velo" >/dev/null
    if [ -n "$low" ]; then
        ff -i "$work/$id.mp4" -vf "scale=320:180" -c:v libx264 -preset veryfast -profile:v baseline -crf 36 -g 50 \
            -c:a aac -b:a 64k -ac 2 "$work/${id}L.mp4"
        "$VELO" pack "$work/${id}L.mp4" "$course/${id}L.velo" >/dev/null
    fi
}

# audio item: id seconds frequency narration
make_audio() {
    local id=$1 secs=$2 freq=$3 text=$4
    narrate "$text" "$work/$id.wav"
    ff -i "$work/$id.wav" -f lavfi -t "$secs" -i "sine=frequency=$freq:sample_rate=44100" \
        -filter_complex "[0:a]aresample=44100,apad,atrim=0:$secs[n];[1:a]volume=0.1[t];[n][t]amix=inputs=2:duration=first:normalize=0[a]" \
        -map "[a]" -c:a aac -b:a 96k -ac 2 -t "$secs" "$work/$id.m4a"
    "$VELO" pack "$work/$id.m4a" "$course/$id.velo" >/dev/null
}

picture() { # name source-filter title
    ff -f lavfi -i "$2" -vf "$(title "$3")" -frames:v 1 "$out/img/$1"
}

size() { stat -c %s "$1"; }
millis() { # the audio length of a packed clip's source, in milliseconds
    ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$1" |
        awk '{ printf "%d", $1 * 1000 + 0.5 }'
}

# Item ids: 24 hex digits.
V1=64d1d0a0c0ffee0000000101  # welcome video
V2=64d1d0a0c0ffee0000000102  # video with a low-complexity variant
V3=64d1d0a0c0ffee0000000103  # long video with chapters
A1=64d1d0a0c0ffee0000000201  # audio with its own picture
A2=64d1d0a0c0ffee0000000202  # audio without
T1=64d1d0a0c0ffee0000000301  # text page
D1=64d1d0a0c0ffee0000000302  # downloadable files
E1=64d1d0a0c0ffee0000000401  # prerequisite exam
E2=64d1d0a0c0ffee0000000402  # timed exam
E3=64d1d0a0c0ffee0000000403  # online exam

echo "make-demo: media (a few minutes)"
make_video $V1 120 "testsrc2=s=640x360:r=25" "Welcome" \
    "Welcome to the Tarsilo demo course. This short clip shows a moving test pattern with a running clock."
make_video $V2 150 "life=s=640x360:r=25:mold=10:ratio=0.1:death_color=#203050:life_color=#80c0ff" \
    "Patterns in motion" "This video also comes as a low complexity file, for slower computers." low
make_video $V3 390 "testsrc2=s=640x360:r=25,hue=H=t/20" "Long walk-through" \
    "This is the long walk-through. It has four chapters: the start, the first turn at one hundred seconds, the second at two hundred, and the last at three hundred seconds."
make_audio $A1 90 330 "A listening exercise. A picture is shown while it plays."
make_audio $A2 60 440 "A short audio note without a picture of its own."

echo "make-demo: pictures"
picture course.png "mandelbrot=s=640x360:end_pts=30" "Tarsilo demo course"
picture audio1.png "gradients=s=640x360:c0=#352063:c1=#d3137d:n=2" "Listening exercise"
picture text1.png "testsrc2=s=320x180" "Figure 1"
picture text2.png "cellauto=s=320x180:rule=90" "Figure 2"
picture question1.png "smptebars=s=320x180" "Which one"
picture question2.png "rgbtestsrc=s=480x200" "Colour order"
picture wide1.png "smptehdbars=s=1600x300" "A wide figure, 1600 x 300"

S_V1=$(size "$course/$V1.velo"); T_V1=$(millis "$work/$V1.mp4")
S_V2=$(size "$course/$V2.velo"); S_V2L=$(size "$course/${V2}L.velo"); T_V2=$(millis "$work/$V2.mp4")
S_V3=$(size "$course/$V3.velo"); T_V3=$(millis "$work/$V3.mp4")
S_A1=$(size "$course/$A1.velo"); T_A1=$(millis "$work/$A1.m4a")
S_A2=$(size "$course/$A2.velo"); T_A2=$(millis "$work/$A2.m4a")
S_P1=$(size "$out/img/text1.png"); S_P2=$(size "$out/img/text2.png"); S_P3=$(size "$out/img/wide1.png")

cat >"$course/info.json" <<EOF
{"name": "Tarsilo Demo Course",
 "desc": "<p>A small course made for trying the player: videos, audio, pages and exams.</p>",
 "img": "course.png"}
EOF

# "imgs" lists (picture name, byte size) pairs; the player fetches the names.
cat >"$course/data.json" <<EOF
[
 {"_id": "$V1", "type": "vid", "stat": 1, "name": "Welcome", "desc": "<p>Start here.</p>",
  "time": $T_V1, "size": [$S_V1, 0], "cdn": [1, 0]},
 {"type": "seg", "stat": 1, "name": "Getting started", "desc": "<p>Video, audio, reading and a first exam.</p>"},
 {"_id": "$V2", "type": "vid", "stat": 1, "name": "Patterns in motion",
  "desc": "<p>Also available as a low-complexity file.</p>",
  "time": $T_V2, "size": [$S_V2, $S_V2L], "cdn": [5, 2]},
 {"_id": "$A1", "type": "aud", "stat": 1, "name": "Listening exercise", "desc": "<p>Audio with its own picture.</p>",
  "time": $T_A1, "size": [$S_A1, 0], "cdn": [1, 0], "img": "audio1.png"},
 {"_id": "$T1", "type": "txt", "stat": 1, "name": "Reading notes", "desc": "<p>A page with pictures.</p>",
  "time": 5, "imgs": ["text1.png", $S_P1, "text2.png", $S_P2, "wide1.png", $S_P3],
  "text": "<h3>Two figures</h3><p>The test pattern used by the videos, and a pattern made by a cellular automaton, side by side:<br><img src=\"/img/text1.png\"><img src=\"/img/text2.png\"> Both are 320 pixels wide.</p><h3>A wide figure</h3><p>This one is wider than the reading area and shrinks to fit it:<br/> <img src=\"/img/wide1.png\"></p><h3>A command</h3><p>The player keeps its files in one folder:<br><pre>~/.local/share/tarsilo/vl5.db</pre></p><h3 dir=\"rtl\">\u06cc\u0627\u062f\u062f\u0627\u0634\u062a \u0641\u0627\u0631\u0633\u06cc</h3><p dir=\"rtl\">\u0627\u06cc\u0646 \u0635\u0641\u062d\u0647 \u0628\u0631\u0627\u06cc \u0622\u0632\u0645\u0627\u06cc\u0634 \u0646\u0645\u0627\u06cc\u0634 \u0645\u062a\u0646 \u0641\u0627\u0631\u0633\u06cc \u0627\u0633\u062a. \u062a\u0635\u0648\u06cc\u0631\u0647\u0627 \u0628\u0627 \u067e\u0647\u0646\u0627\u06cc \u0635\u0641\u062d\u0647 \u06a9\u0648\u0686\u06a9 \u0645\u06cc \u0634\u0648\u0646\u062f \u0648 \u0628\u0627 \u0628\u0632\u0631\u06af \u0634\u062f\u0646 \u0622\u0646 \u062f\u0648\u0628\u0627\u0631\u0647 \u0628\u0632\u0631\u06af \u0645\u06cc \u0634\u0648\u0646\u062f.</p>"},
 {"_id": "$E1", "type": "exm", "stat": 1, "name": "First check", "desc": "<p>Pass it to open the second segment.</p>",
  "exam": {"time": 0, "mark": 60, "wait": 2, "preq": 1, "online": 0},
  "items": [
   {"_id": "64d1e0a0c0ffee0000000001", "desc": "<p>What moves in the welcome video?</p>",
    "opts": ["A test pattern", "A cat", "Nothing", "A train"]},
   {"_id": "64d1e0a0c0ffee0000000002", "desc": "<p>Which picture is this?</p>", "img": "question1.png",
    "opts": ["Colour bars", "A fractal", "A face", "A map"]},
   {"_id": "64d1e0a0c0ffee0000000003", "desc": "<p>How many segments has this course?</p>",
    "opts": ["Two", "One", "Three", "Four"]},
   {"_id": "64d1e0a0c0ffee0000000004", "desc": "<p>In which order do the colour bands of this picture run, from the top?</p>",
    "img": "question2.png", "opts": ["Red, green, blue", "Blue, green, red", "Green, red, blue", "All grey"]}]},
 {"type": "seg", "stat": 1, "name": "Going further", "desc": "<p>A long video, more audio and two exams.</p>"},
 {"_id": "$V3", "type": "vid", "stat": 1, "name": "Long walk-through", "desc": "<p>Six and a half minutes in four chapters.</p>",
  "time": $T_V3, "size": [$S_V3, 0], "cdn": [1, 0],
  "items": [{"name": "Start", "time": 0}, {"name": "First turn", "time": 100},
            {"name": "Second turn", "time": 200}, {"name": "Last stretch", "time": 300}]},
 {"_id": "$A2", "type": "aud", "stat": 1, "name": "Audio note", "desc": "<p>Audio without a picture.</p>",
  "time": $T_A2, "size": [$S_A2, 0], "cdn": [1, 0]},
 {"_id": "$D1", "type": "dls", "stat": 1, "name": "Course files", "desc": "<p>Files to keep.</p>", "time": 1,
  "text": "<h2>Course files</h2><ul><li><a href=\"https://www.tarsilo.test/files/notes.pdf\">Notes (PDF)</a></li><li><a href=\"https://www.tarsilo.test/files/exercises.zip\">Exercises (ZIP)</a></li></ul>"},
 {"_id": "$E2", "type": "exm", "stat": 1, "name": "Timed quiz", "desc": "<p>Two minutes on the clock.</p>",
  "exam": {"time": 2, "mark": 50, "wait": 0, "preq": 0, "online": 0},
  "items": [
   {"_id": "64d1e0a0c0ffee0000000011", "desc": "<p>When does the second chapter of the long video start?</p>",
    "opts": ["At 100 seconds", "At 10 seconds", "At 300 seconds", "At the end"]},
   {"_id": "64d1e0a0c0ffee0000000012", "desc": "<p>Which item has no picture of its own?</p>",
    "opts": ["Audio note", "Listening exercise"]}]},
 {"_id": "$E3", "type": "exm", "stat": 1, "name": "Final exam", "desc": "<p>Checked with the server before it starts.</p>",
  "exam": {"time": 5, "mark": 70, "wait": 5, "preq": 0, "online": 1},
  "items": [
   {"_id": "64d1e0a0c0ffee0000000021", "desc": "<p>Where are course media kept?</p>",
    "opts": ["In the course folder", "Nowhere", "In the browser", "On a disc"]},
   {"_id": "64d1e0a0c0ffee0000000022", "desc": "<p>What does the low-complexity file save?</p>",
    "opts": ["Computing power", "Nothing", "Colours", "Sound"]},
   {"_id": "64d1e0a0c0ffee0000000023", "desc": "<p>What opens the second segment?</p>",
    "opts": ["Passing the first check", "Waiting a day", "Paying", "Nothing"]}]}
]
EOF

# Both documents must be valid JSON before the folder counts as complete.
if command -v python3 >/dev/null; then
    for doc in info data; do
        python3 -m json.tool "$course/$doc.json" >/dev/null || { echo "make-demo: $doc.json is not valid JSON" >&2; exit 1; }
    done
fi

date +%s%3N >"$course/stamp"
[ -f "$out/$LID/user.json" ] || echo '{"exams": []}' >"$out/$LID/user.json"
[ -f "$out/server.json" ] || echo '{"version": "33-33"}' >"$out/server.json"
printf 'LID=%s\nCID=%s\n' "$LID" "$CID" >"$out/course.env"
echo "$VERSION" >"$out/.demo-complete"
echo "make-demo: done: $out (course $LID/$CID)"
