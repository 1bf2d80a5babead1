#!/usr/bin/env bash
# killloop.sh [--rounds N] [--download-rounds D] [--watch-rounds W] [--no-build] [BUILD_DIR]
#
# Kill -9 at any moment loses nothing. Starts the player (tests/killloop_player.cpp: the
# real main window, database, media engine and upload queue with a seeded random user)
# on a course of the test publisher server, inside tools/netbox.sh (needs root), while a
# video streams at 64 KB/s; the user seeks, changes settings, reopens the course (a
# refresh), switches the row (a watch report) and hands in exam reports. After a random
# 1 to 6 s the player gets SIGKILL and starts again, N times (default 20). D download
# rounds (default N/4) come between them: the user queues a second item of the course
# on the downloads list and the download worker fetches it, also at 64 KB/s, until the
# kill. After every kill:
#   - PRAGMA integrity_check is "ok";
#   - the partial media file is a prefix of the server's file, never longer;
#   - every report the player had committed is still queued or reached the server;
#   - the watch record of the play in progress, kept as it grows, is still kept (a
#     stop may have queued it as its report just before the kill); every record a
#     kill left behind is queued at the next start and reaches the server in the end;
#   - the resume point is the last one committed (a kill between a commit and its
#     journal line may leave a newer one), and while an item plays it is never more
#     than the player's storing period (10 s of position change) from the position
#     the play last reported;
#   - the last settings write is kept;
#   - the downloaded item's partial file is a prefix of the server's, never shorter
#     than after the round before, and once queued its entry stays on the list until
#     the file is complete.
# Then a last run plays until the file is complete and closes the window, and a last
# download run lets the worker finish: both files must be byte-identical to the
# server's. W watch rounds (default 3) follow, in which the user only watches: with the
# file now whole the play starts at once, and the kill comes after 8 to 14 s, when the
# play has watched long enough to have a kept watch record. A start after them sends every queued report, every watch
# record a kill left included.
# Prints one line per round and the figures as a table; exits non-zero when a check fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=20
downloads=
watches=3
build=$root/build/dev
make=1
while [ $# -gt 0 ]; do
    case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --download-rounds) downloads=$2; shift 2 ;;
    --watch-rounds) watches=$2; shift 2 ;;
    --no-build) make=0; shift ;;
    *) build=$1; shift ;;
    esac
done
lid=0123456789abcdef0123abcd
cid=89abcdef0123456789abcdef
item=64d1d0a0c0ffee00000000aa
item2=64d1d0a0c0ffee00000000bb
[ -n "$downloads" ] || downloads=$((rounds / 4))

if [ "${KILLLOOP_INSIDE:-}" != 1 ]; then
    [ -f "$build/CMakeCache.txt" ] || { echo "killloop: no build tree at $build" >&2; exit 2; }
    if [ "$make" = 1 ]; then
        cmake --build "$build" --target killloop-player tarsilo-server velo >/dev/null 2>&1 ||
            { echo "killloop: build failed" >&2; exit 2; }
    fi
    work=$(mktemp -d /tmp/killloop.XXXXXX)
    pub=$work/publisher
    mkdir -p "$pub/$lid/$cid"
    ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=40:sample_rate=48000" \
        -f lavfi -i "testsrc2=size=320x240:rate=25:duration=40" -c:a aac -b:a 64k -c:v libx264 \
        -preset veryfast -pix_fmt yuv420p -b:v 250k -g 25 "$work/clip.mp4" ||
        { echo "killloop: ffmpeg failed" >&2; exit 2; }
    "$build/tools/velo/velo" pack "$work/clip.mp4" "$pub/$lid/$cid/$item.velo" >/dev/null ||
        { echo "killloop: velo pack failed" >&2; exit 2; }
    size=$(stat -c %s "$pub/$lid/$cid/$item.velo")
    # The downloaded item: 1 MB, about 16 s at the link's rate; the worker stores the
    # bytes as they come and never looks inside.
    head -c 1000000 /dev/urandom >"$pub/$lid/$cid/$item2.velo"
    echo '{"name":"Kill loop course"}' >"$pub/$lid/$cid/info.json"
    printf '[{"type":"seg","name":"One","stat":1},{"_id":"%s","type":"vid","name":"Streamed video","time":40,"size":[%s,0],"cdn":[1,0],"stat":1},{"_id":"%s","type":"vid","name":"Downloaded video","time":40,"size":[1000000,0],"cdn":[1,0],"stat":1}]\n' \
        "$item" "$size" "$item2" >"$pub/$lid/$cid/data.json"
    echo '{"rules":[{"host":"dl*","rate":65536}]}' >"$work/faults.json"
    KILLLOOP_INSIDE=1 KILLLOOP_WORK=$work NETBOX_PUBLISHER=$pub NETBOX_FAULTS=$work/faults.json \
        QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$root/tools/netbox.sh" "$0" --rounds "$rounds" \
        --download-rounds "$downloads" --watch-rounds "$watches" "$build"
    rc=$?
    [ "$rc" -eq 0 ] && rm -rf "$work" || echo "killloop: kept $work" >&2
    exit "$rc"
fi

# ---- inside the sandbox ----
work=$KILLLOOP_WORK
player=$build/tests/killloop-player
data=$work/data
course=$work/course
journal=$work/journal
served=$TARSILO_PUBLISHER_DIR/$lid/$cid/$item.velo
local_file=$course/$item.velo
size=$(stat -c %s "$served")
served2=$TARSILO_PUBLISHER_DIR/$lid/$cid/$item2.velo
local2=$course/$item2.velo
size2=$(stat -c %s "$served2")
: >"$journal"
failures=0 integrity_ok=0 prefix_ok=0 reports_ok=0 resume_ok=0 settings_ok=0 lost_max=0
dl_prefix_ok=0 dl_entry_ok=0 dl_kept=0 last2=0 watch_rounds=0 watch_ok=0
: >"$work/carried" # sha1 of each watch record a kill left in the database
# The order of the rounds: P plays, D downloads, the D rounds spread among the P rounds.
plan=""
for ((i = 1; i <= rounds; i++)); do
    plan+=P
    [ "$downloads" -gt 0 ] && [ $((i * downloads / rounds)) -gt $(((i - 1) * downloads / rounds)) ] && plan+=D
done
total=${#plan}

received() { # sha1 of every report body the server took, one per line
    for f in "$TARSILO_PUBLISHER_DIR"/uploads/*.bin; do [ -e "$f" ] && sha1sum "$f" | cut -d' ' -f1; done
}

for ((round = 1; round <= total; round++)); do
    kind=${plan:round-1:1}
    seed=$((RANDOM * 32768 + RANDOM))
    if [ "$kind" = D ]; then
        "$player" run "$data" "$course" "$lid" "$cid" "$item" "$journal" "$seed" download "$item2" \
            >>"$work/player.log" 2>&1 &
    else
        "$player" run "$data" "$course" "$lid" "$cid" "$item" "$journal" "$seed" >>"$work/player.log" 2>&1 &
    fi
    pid=$!
    ms=$((1000 + RANDOM % 5000))
    sleep "$((ms / 1000)).$(printf '%03d' $((ms % 1000)))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo "killed" >>"$journal"

    "$player" check "$data" >"$work/check" 2>>"$work/player.log"
    integrity=$(sed -n 's/^integrity //p' "$work/check")
    have=$(stat -c %s "$local_file" 2>/dev/null || echo 0)
    verdict=""
    [ "$integrity" = ok ] && integrity_ok=$((integrity_ok + 1)) || verdict+=" integrity=$integrity"
    if [ ! -e "$local_file" ] || { [ "$have" -le "$size" ] && cmp -s -n "$have" "$local_file" "$served"; }; then
        prefix_ok=$((prefix_ok + 1))
    else
        verdict+=" file-not-a-prefix"
    fi
    # Every committed report is still queued or was taken by the server.
    missing=$(comm -23 <(sed -n 's/^queued //p' "$journal" | sort -u) \
        <({ sed -n 's/^upload //p' "$work/check"; received; } | sort -u) | wc -l)
    [ "$missing" -eq 0 ] && reports_ok=$((reports_ok + 1)) || verdict+=" reports-lost=$missing"
    # The watch record the journal saw last is still kept, unless a stop queued it.
    kept=$(sed -n 's/^watch //p' "$work/check")
    [ -n "$kept" ] && echo "$kept" >>"$work/carried"
    journaled_watch=$(sed -n 's/^watch //p' "$journal" | tail -1)
    watch_step=$(grep -E '^(watch|stopping)' "$journal" | tail -1)
    if [ -n "$journaled_watch" ] && [ "$journaled_watch" != none ]; then
        watch_rounds=$((watch_rounds + 1))
        if [ -n "$kept" ] || [ "$watch_step" = stopping ]; then
            watch_ok=$((watch_ok + 1))
        else
            verdict+=" watch-lost"
        fi
    fi
    # The resume point: the last committed one, or a newer one whose journal line the
    # kill cut off; the player stores it every 10 s of position change while playing.
    stored=$(sed -n 's/^stored //p' "$work/check" | tail -1)
    last=$(sed -n 's/^stored //p' "$journal" | tail -1)
    tail_step=$(grep -E '^(stored|stopping)' "$journal" | tail -1)
    # The position the current play reported last (none after a stop).
    last_at=$(awk '/^stopping/ {a = ""} /^at / {a = $2} END {print a}' "$journal")
    apart=0
    if [ -n "$last_at" ] && [ -n "$stored" ]; then
        apart=$((last_at > stored ? last_at - stored : stored - last_at))
    fi
    if { [ "${stored:-none}" = "${last:-none}" ] || [ "$tail_step" = stopping ] || [ -n "$last_at" ]; } &&
        [ "$apart" -le 10 ]; then
        resume_ok=$((resume_ok + 1))
    else
        verdict+=" resume=${stored:-none}/journal=${last:-none}/at=${last_at:-none}"
    fi
    # The progress a kill costs: from the position reported last back to the stored one.
    lost=0
    [ -n "$last_at" ] && [ "$last_at" -gt "${stored:-0}" ] && lost=$((last_at - ${stored:-0}))
    [ "$lost" -gt "$lost_max" ] && lost_max=$lost
    setting=$(sed -n 's/^setting pgain //p' "$work/check")
    want=$(sed -n 's/^setting pgain //p' "$journal" | tail -1)
    if [ -z "$want" ] || [ "$setting" = "$want" ]; then
        settings_ok=$((settings_ok + 1))
    else
        verdict+=" pgain=$setting/journal=$want"
    fi
    # The downloaded item: a prefix of the server's file that never shrinks, and its
    # entry on the list from the moment it was committed until the file is complete.
    have2=$(stat -c %s "$local2" 2>/dev/null || echo 0)
    if [ ! -e "$local2" ] || { [ "$have2" -le "$size2" ] && [ "$have2" -ge "$last2" ] &&
        cmp -s -n "$have2" "$local2" "$served2"; }; then
        dl_prefix_ok=$((dl_prefix_ok + 1))
    else
        verdict+=" download-not-a-prefix($last2->$have2)"
    fi
    last2=$have2
    if ! grep -qx 'download queued' "$journal" || grep -qx "download $item2" "$work/check" ||
        [ "$have2" -eq "$size2" ]; then
        dl_entry_ok=$((dl_entry_ok + 1))
    else
        verdict+=" download-entry-lost"
    fi
    [ "$kind" = D ] && grep -qx "download $item2" "$work/check" && dl_kept=$((dl_kept + 1))
    [ -n "$verdict" ] && failures=$((failures + 1))
    printf 'round %2d %s  killed after %5d ms  file %8d / %d  download %7d / %d  integrity %s  resume %4s s  %s\n' \
        "$round" "$([ "$kind" = D ] && echo download || echo play____)" "$ms" "$have" "$size" "$have2" "$size2" \
        "$integrity" "${stored:-none}" "${verdict:-ok}"
done

# The last run: streams to the end and closes the window; then one more start sends what
# the close stored.
timeout 300 "$player" run "$data" "$course" "$lid" "$cid" "$item" "$journal" 1 finish >>"$work/player.log" 2>&1
finish_rc=$?
cmp -s "$local_file" "$served" && identical=yes || identical=no
# The worker resumes the downloaded item where the kills left it and finishes it.
at_resume=$(stat -c %s "$local2" 2>/dev/null || echo 0)
if [ "$downloads" -gt 0 ]; then
    timeout 120 "$player" run "$data" "$course" "$lid" "$cid" "$item" "$journal" 3 download-finish "$item2" \
        >>"$work/player.log" 2>&1
    dl_finish_rc=$?
    cmp -s "$local2" "$served2" && identical2=yes || identical2=no
else
    dl_finish_rc=- identical2=-
fi
# The watch rounds: killed while the play runs from the whole file.
for ((w = 1; w <= watches; w++)); do
    from=$(($(wc -l <"$journal") + 1))
    "$player" run "$data" "$course" "$lid" "$cid" "$item" "$journal" $((RANDOM * 32768 + RANDOM)) watch \
        >>"$work/player.log" 2>&1 &
    pid=$!
    ms=$((8000 + RANDOM % 6000))
    sleep "$((ms / 1000)).$(printf '%03d' $((ms % 1000)))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo "killed" >>"$journal"
    "$player" check "$data" >"$work/check" 2>>"$work/player.log"
    kept=$(sed -n 's/^watch //p' "$work/check")
    [ -n "$kept" ] && echo "$kept" >>"$work/carried"
    journaled_watch=$(sed -n 's/^watch //p' "$journal" | tail -1)
    watch_step=$(grep -E '^(watch|stopping)' "$journal" | tail -1)
    verdict=""
    if [ -n "$journaled_watch" ] && [ "$journaled_watch" != none ]; then
        watch_rounds=$((watch_rounds + 1))
        if [ -n "$kept" ] || [ "$watch_step" = stopping ]; then
            watch_ok=$((watch_ok + 1))
        else
            verdict=" watch-lost"
            failures=$((failures + 1))
        fi
    fi
    # A play that has watched 12 s or more without a seek or a stop has a record to keep.
    watched=$(tail -n +"$from" "$journal" | awk '/^at / {if (first == "") first = $2; last = $2}
        END {print (first == "" ? 0 : last - first)}')
    if [ "$watched" -ge 12 ] && [ -z "$kept" ]; then
        verdict+=" watch-not-kept(${watched}s)"
        failures=$((failures + 1))
    fi
    printf 'watch round %d  killed after %5d ms  watched %3d s  kept watch record %s  %s\n' "$w" "$ms" \
        "$watched" "${kept:-none}" "${verdict:-ok}"
done
timeout 20 "$player" run "$data" "$course" "$lid" "$cid" "$item" "$journal" 2 >>"$work/player.log" 2>&1
"$player" check "$data" >"$work/check" 2>>"$work/player.log"
queued=$(sed -n 's/^queued //p' "$journal" | sort -u | wc -l)
took=$(received | sort -u | wc -l)
posts=$(received | wc -l)
still=$(sed -n 's/^upload //p' "$work/check" | wc -l)
missing=$(comm -23 <(sed -n 's/^queued //p' "$journal" | sort -u) \
    <({ sed -n 's/^upload //p' "$work/check"; received; } | sort -u) | wc -l)

dl_rows=$(grep -c '^download ' "$work/check" || true)
# Every watch record a kill left became a queued report with the same body.
carried=$(wc -l <"$work/carried")
carried_missing=$(comm -23 <(sort -u "$work/carried") \
    <({ sed -n 's/^upload //p' "$work/check"; received; } | sort -u) | wc -l)
files=$(( $([ "$identical" = yes ] && echo 1 || echo 0) + $([ "$identical2" = yes ] && echo 1 || echo 0) ))

echo
echo "| Kill loop | Result |"
echo "|---|---|"
echo "| Rounds killed with SIGKILL at a random moment | $total ($rounds playing: streaming, seeks, settings, refresh, reports; $downloads download worker) |"
echo "| PRAGMA integrity_check \"ok\" after the restart | $integrity_ok of $total |"
echo "| Streamed file a prefix of the server's after each kill | $prefix_ok of $total |"
echo "| Downloaded file a prefix of the server's, never shrinking | $dl_prefix_ok of $total |"
echo "| Download entry still queued after the kill (once committed, until complete) | $dl_entry_ok of $total checks; $dl_kept of $downloads download rounds ended with the entry queued |"
echo "| Files byte-identical after resuming to the end | $files of $([ "$downloads" -gt 0 ] && echo 2 || echo 1) (streamed: $identical, final run exit $finish_rc; downloaded: $identical2 from $at_resume of $size2 bytes, final run exit $dl_finish_rc; entries left: $dl_rows) |"
echo "| Reports queued (committed) vs received by the server | $queued queued; $took received, distinct, in $posts posts ($((posts - took)) sent twice); still queued: $still; lost: $missing |"
echo "| Resume point kept | $resume_ok of $total; most progress a kill cost: $lost_max s (the position is stored every 10 s of play and when a play stops) |"
echo "| Settings write kept | $settings_ok of $total |"
echo "| Watch record of the play in progress kept across the kill | $watch_ok of $watch_rounds rounds killed with one; $carried left by kills, $((carried - carried_missing)) of them queued at the next start and sent |"
[ "$identical" = yes ] || failures=$((failures + 1))
if [ "$downloads" -gt 0 ]; then
    [ "$identical2" = yes ] && [ "$dl_rows" -eq 0 ] || failures=$((failures + 1))
fi
[ "$missing" -eq 0 ] || failures=$((failures + 1))
[ "$carried_missing" -eq 0 ] || failures=$((failures + 1))
[ "$failures" -eq 0 ]
