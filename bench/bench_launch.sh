#!/usr/bin/env bash
# The window's own start, step by step: starts the real player (the tarsilo
# executable) RUNS times, each with a fresh profile whose library holds one
# course (tools/demo tarsilo-seed), inside tools/netbox.sh with the test
# publisher server answering the start-up requests, waits for its idle memory
# line and stops it. The player writes its steps to the TARSILO_STATS file
# (app/PlayStats.h: "event=step", "event=ready", "event=memory").
#
#   bench/bench_launch.sh BUILD_DIR [RUNS] [WORK_DIR]
#
# BENCH_PLAYER names another player executable (an older build to compare).
# Prints, for each step, the median of its process age (ms since the process
# started) and of its own time (since the step before), the same for "ready",
# the resident memory at ready and when idle (KiB, medians), and the machine's
# load average at the start and the end. Needs $DISPLAY (tools/services.sh).
set -euo pipefail
build=$(cd "${1:?usage: bench_launch.sh BUILD_DIR [RUNS] [WORK_DIR]}" && pwd)
runs=${2:-7}
work=${3:-$(mktemp -d /tmp/tarsilo-bench-launch.XXXXXX)}
src=$(cd "$(dirname "$0")/.." && pwd)
player=${BENCH_PLAYER:-$build/app/tarsilo}
seed="$build/tools/demo/tarsilo-seed"
server="$build/tools/server/tarsilo-server"
for exe in "$player" "$seed" "$server"; do
    [ -x "$exe" ] || { echo "bench_launch: $exe is missing (build tarsilo tarsilo-seed tarsilo-server)" >&2; exit 1; }
done
mkdir -p "$work/publisher"
LID=6c61756e6368000000000001
CID=6c61756e6368000000000002
echo "load: $(uptime | sed 's/.*load average: //')"
for run in $(seq "$runs"); do
    prof=$work/profile
    rm -rf "$prof"
    mkdir -p "$prof/courses/one"
    "$seed" "$prof/Tarsilo" "$LID" "$CID" "$prof/courses/one"
    sqlite3 "$(ls "$prof"/Tarsilo/*.db)" \
        "REPLACE INTO configs (key, val) VALUES ('plang', 'English'); REPLACE INTO configs (key, val) VALUES ('vgpu', '0');"
    stats=$work/stats-$run.txt
    rm -f "$stats"
    XDG_DATA_HOME=$prof TARSILO_STATS=$stats NETBOX_PUBLISHER=$work/publisher TARSILO_SERVER=$server \
        "$src/tools/netbox.sh" "$player" >"$work/player-$run.log" 2>&1 &
    pid=$!
    for _ in $(seq 300); do
        grep -q '^event=memory at=idle' "$stats" 2>/dev/null && break
        sleep 0.1
    done
    sleep 0.5
    tp=$(pgrep -n -f "^$player" || true)
    [ -n "$tp" ] && kill "$tp" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
done
echo "load: $(uptime | sed 's/.*load average: //')"
python3 - "$work" "$runs" <<'PY'
import re, statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
order, ages, own, mem = [], {}, {}, {}
for r in range(1, runs + 1):
    try:
        lines = open(f"{work}/stats-{r}.txt").read().splitlines()
    except OSError:
        continue
    prev = 0.0
    for l in lines:
        kv = dict(re.findall(r"(\w+)=(\S+)", l))
        if l.startswith("event=step") or l.startswith("event=ready"):
            name = kv.get("name", "ready")
            t = float(kv["t_ms"])
            if name not in ages:
                order.append(name)
                ages[name], own[name] = [], []
            ages[name].append(t)
            own[name].append(t - prev)
            prev = t
        elif l.startswith("event=memory"):
            mem.setdefault(kv["at"], []).append((int(kv["rss_kib"]), int(kv["hwm_kib"])))
print(f"{'step':24} {'age ms':>8} {'own ms':>8}   (medians of {len(ages.get('ready', []))} runs)")
for n in order:
    print(f"{n:24} {statistics.median(ages[n]):8.1f} {statistics.median(own[n]):8.1f}")
for at, v in mem.items():
    print(f"memory at {at:6} rss_kib={statistics.median(x[0] for x in v):.0f} hwm_kib={statistics.median(x[1] for x in v):.0f}")
print("ready ms, each run:", " ".join(f"{t:.0f}" for t in ages.get("ready", [])))
PY
