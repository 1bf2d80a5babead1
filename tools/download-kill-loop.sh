#!/usr/bin/env bash
# download-kill-loop.sh DLQUEUE [ROUNDS]
#
# Kills the download queue with SIGKILL in the middle of a file ROUNDS times
# (default 10), restarting it each time, then lets it finish: the file must be
# byte-exact and the queue must keep its entry through every kill. Runs itself
# inside tools/netbox.sh, against the test publisher server with a slow rate.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() { echo "download-kill-loop: FAIL: $*" >&2; exit 1; }

if [ "${KILL_LOOP_INSIDE:-}" != 1 ]; then
    [ $# -ge 1 ] || { echo "usage: download-kill-loop.sh DLQUEUE [ROUNDS]" >&2; exit 2; }
    work=$(mktemp -d "${TMPDIR:-/tmp}/killloop.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    lid=0123456789abcdef01234567 cid=89abcdef0123456789abcdef mid=64d1d0a0c0ffee00000006b1
    mkdir -p "$work/publisher/$lid/$cid" "$work/course" "$work/data"
    head -c 3000000 /dev/urandom >"$work/publisher/$lid/$cid/$mid.velo"
    # 300 KB/s: a round of 0.05 to 1.95 s stops somewhere in the middle.
    echo '{"rules":[{"host":"dl*","rate":300000}]}' >"$work/faults.json"
    export KILL_LOOP_INSIDE=1 KILL_LOOP_WORK=$work KILL_LOOP_IDS="$lid $cid $mid"
    NETBOX_PUBLISHER=$work/publisher NETBOX_FAULTS=$work/faults.json \
        "$here/netbox.sh" "$(readlink -f "${BASH_SOURCE[0]}")" "$(readlink -f "$1")" "${2:-10}"
    exit $?
fi

dlqueue=$1 rounds=$2 work=$KILL_LOOP_WORK
read -r lid cid mid <<<"$KILL_LOOP_IDS"
export QT_QPA_PLATFORM=offscreen
src=$work/publisher/$lid/$cid/$mid.velo
dst=$work/course/$mid.velo
size=$(stat -c %s "$src")

"$dlqueue" "$work/data" add "$lid" "$cid" "$mid" "$size" "$work/course" || fail "cannot queue the file"
last=0
for ((i = 1; i <= rounds; i++)); do
    "$dlqueue" "$work/data" run &
    pid=$!
    sleep "$((RANDOM % 2)).$((RANDOM % 10))5"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    have=$(stat -c %s "$dst" 2>/dev/null || echo 0)
    count=$("$dlqueue" "$work/data" count) || fail "round $i: cannot read the queue"
    [ "$have" -lt "$size" ] || fail "round $i: the file was complete before the kill (make the rate slower)"
    [ "$count" = 1 ] || fail "round $i: $count entries in the queue after the kill"
    [ "$have" = 0 ] || cmp -s -n "$have" "$src" "$dst" || fail "round $i: the first $have bytes differ"
    [ "$have" -ge "$last" ] || fail "round $i: the file shrank from $last to $have bytes"
    echo "round $i: killed at $have of $size bytes, queue kept its entry"
    last=$have
done
timeout 60 "$dlqueue" "$work/data" run || fail "the last run did not finish"
cmp -s "$src" "$dst" || fail "the file is not byte-exact"
count=$("$dlqueue" "$work/data" count)
[ "$count" = 0 ] || fail "$count entries left after completion"
requests=$(grep -c '"label":"dl' "$TARSILO_SERVER_LOG" || true)
echo "download-kill-loop: $rounds kills, file byte-exact ($size bytes), queue empty, $requests content requests"
