#!/usr/bin/env bash
# Starts or stops the desktop services the tests and the demo use: an X server
# (Xvfb, Mesa's software OpenGL), a PulseAudio daemon with a null sink whose
# monitor tests record, and a D-Bus session bus.
#   source tools/services.sh start   # exports DISPLAY, PULSE_SERVER, DBUS_SESSION_BUS_ADDRESS
#   tools/services.sh stop
# Services that already answer are reused and left running at stop.
state_dir=${TARSILO_SERVICES_DIR:-/tmp/tarsilo-services}

services_start() {
    mkdir -p "$state_dir"
    export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$state_dir/runtime}
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

    if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=:${TARSILO_DISPLAY_NUMBER:-97}
        Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp -noreset +extension GLX >"$state_dir/xvfb.log" 2>&1 &
        echo $! >"$state_dir/xvfb.pid"
        for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    fi

    if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
        eval "$(dbus-launch --sh-syntax)"
        echo "$DBUS_SESSION_BUS_PID" >"$state_dir/dbus.pid"
        export DBUS_SESSION_BUS_ADDRESS
    fi

    if ! pactl info >/dev/null 2>&1; then
        pulseaudio -D --exit-idle-time=-1 -n --system=false --disallow-exit \
            --load="module-null-sink sink_name=nullsink" \
            --load="module-native-protocol-unix" \
            --log-target=file:"$state_dir/pulse.log" >/dev/null 2>&1 || true
        for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
        pactl set-default-sink nullsink >/dev/null 2>&1 || true
        echo started >"$state_dir/pulse.started"
    fi
}

services_stop() {
    [ -f "$state_dir/pulse.started" ] && { pulseaudio --kill >/dev/null 2>&1 || true; rm -f "$state_dir/pulse.started"; }
    for s in xvfb dbus; do
        if [ -f "$state_dir/$s.pid" ]; then
            kill "$(cat "$state_dir/$s.pid")" >/dev/null 2>&1 || true
            rm -f "$state_dir/$s.pid"
        fi
    done
}

case "${1:-}" in
    start) services_start ;;
    stop) services_stop ;;
    *) echo "usage: source tools/services.sh start | tools/services.sh stop" >&2; return 2 2>/dev/null || exit 2 ;;
esac
