#!/usr/bin/env bash
# onx.sh COMMAND [ARGS...]
#
# Runs COMMAND on an X server of its own (Xvfb with Mesa's software OpenGL) and
# returns its exit status. Window tests that run side by side then never cover
# each other's windows: a click that checks what lies at a point on screen sees
# only its own test's windows. The server ends with the command.
set -u
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null; }
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

for n in $(seq 110 299); do
    [ -e "/tmp/.X$n-lock" ] && continue
    # Xvfb takes the display's lock file itself: of two runs that pick the same
    # number, one server fails and its run goes on to the next number.
    # -noreset: by default the server resets whenever its last client leaves
    # (the readiness probe below is one), and a client that connects during
    # the reset is refused.
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset +extension GLX >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        kill -0 "$xvfb_pid" 2>/dev/null || break
        xdpyinfo -display ":$n" >/dev/null 2>&1 && break
        sleep 0.05
    done
    # The server that answers must be ours: a run that lost the race for this
    # number still lives for a moment and would see the winner's server, which
    # ends with the winner's command. The lock file holds the server's pid.
    if kill -0 "$xvfb_pid" 2>/dev/null && xdpyinfo -display ":$n" >/dev/null 2>&1 &&
        [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$xvfb_pid" ]; then
        DISPLAY=":$n" "$@"
        exit $?
    fi
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
done
echo "onx: no free X display" >&2
exit 125
