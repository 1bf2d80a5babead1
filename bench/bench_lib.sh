# Shell pieces the window benchmarks share (bench_window.sh, bench_clock.sh):
# sourced, not run. They drive the real player through a bench course that the
# test publisher server answers inside tools/netbox.sh.

# The course's library and course ids (the server's folder names).
LID=62656e6368000000000000a1
CID=62656e6368000000000000c1

# bench_setup NAME BUILD_DIR WORK_DIR: sets build, work, here, src and the
# executables player, velo, seed, server; stops when one is missing.
bench_setup() {
    local name=$1
    build=$(cd "$2" && pwd)
    work=$3
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    src=$(cd "$here/.." && pwd)
    player="$build/app/tarsilo"
    velo="$build/tools/velo/velo"
    seed="$build/tools/demo/tarsilo-seed"
    server="$build/tools/server/tarsilo-server"
    mkdir -p "$work"
    work=$(cd "$work" && pwd)
    local exe
    for exe in "$player" "$velo" "$seed" "$server"; do
        [ -x "$exe" ] || { echo "$name: $exe is missing (build tarsilo velo tarsilo-seed tarsilo-server)" >&2; exit 1; }
    done
}

# bench_course PUB NAME DESC ITEMS_JSON: the course's publisher files; the
# media (.velo) are already in PUB/LID/CID.
bench_course() {
    local pub=$1 course=$1/$LID/$CID
    printf '{"name": "%s", "desc": "<p>%s</p>"}\n' "$2" "$3" >"$course/info.json"
    printf '%s\n' "$4" >"$course/data.json"
    echo 1000 >"$course/stamp"
    [ -f "$pub/$LID/user.json" ] || echo '{"exams": []}' >"$pub/$LID/user.json"
    [ -f "$pub/server.json" ] || echo '{"version": "33-33"}' >"$pub/server.json"
}

# bench_profile FOLDER VGPU COURSE_FOLDER ITEM...: a fresh profile whose
# library holds the bench course, its items as complete local files (hard
# links), English chosen and the surface set.
bench_profile() {
    local prof=$1 vgpu=$2 course=$3 id
    shift 3
    rm -rf "$prof"
    mkdir -p "$prof/courses/bench"
    "$seed" "$prof/Tarsilo" "$LID" "$CID" "$prof/courses/bench"
    for id in "$@"; do ln "$course/$id.velo" "$prof/courses/bench/$id.velo"; done
    sqlite3 "$(ls "$prof"/Tarsilo/*.db)" \
        "REPLACE INTO configs (key, val) VALUES ('plang', 'English'); REPLACE INTO configs (key, val) VALUES ('vgpu', '$vgpu');"
}

# bench_wait_event STATS_FILE EVENT SECONDS: waits for the player's step.
bench_wait_event() {
    local i
    for i in $(seq $(($3 * 10))); do
        grep -q "^event=$2 " "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "bench: no '$2' from the player in $3 s" >&2
    return 1
}

# bench_click X Y: a left click at window coordinates of $win.
bench_click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }
