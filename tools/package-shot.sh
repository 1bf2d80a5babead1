#!/usr/bin/env bash
# Starts the packaged player the way a desktop does, from its installed desktop
# entry (dex), with a fresh home folder, and saves a picture of each window it
# shows: the first-start language dialog, then (after choosing English) the
# main window with the empty library. The package is unpacked into a
# throw-away root whose bin/ and share/ lead PATH and XDG_DATA_DIRS, so the
# machine's own /usr is not touched.
#
#   package-shot.sh DEB OUT_DIR
#
# Needs an X server in DISPLAY (tools/services.sh start), dex, xdotool and
# ImageMagick's import.
set -euo pipefail
deb=$(realpath "${1:?usage: package-shot.sh DEB OUT_DIR}")
out=${2:?usage: package-shot.sh DEB OUT_DIR}
mkdir -p "$out"; out=$(cd "$out" && pwd)
tmp=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
dpkg-deb -x "$deb" "$tmp/root"
mkdir -p "$tmp/home"
entry=$tmp/root/usr/share/applications/net.tarsilo.Tarsilo.desktop

HOME=$tmp/home XDG_DATA_HOME=$tmp/home/.local/share XDG_CONFIG_HOME=$tmp/home/.config \
  PATH=$tmp/root/usr/bin:$PATH XDG_DATA_DIRS=$tmp/root/usr/share:/usr/share \
  dex "$entry" >"$out/dex.log" 2>&1

player() { # the process running the unpacked executable
  for p in $(pgrep -x tarsilo || true); do
    [ "$(readlink "/proc/$p/exe" || true)" = "$tmp/root/usr/bin/tarsilo" ] && echo "$p"
  done
}
window() { # the visible window of the started player, at least $1 wide, waiting up to 20 s
  for _ in $(seq 100); do
    pid=$(player | head -1)
    if [ -n "$pid" ]; then
      for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        [ "$(xwininfo -id "$w" | sed -n 's/.*Width: //p')" -ge "${1:-1}" ] && { echo "$w"; return 0; }
      done
    fi
    sleep 0.2
  done
  echo "package-shot: no window from the packaged player" >&2
  return 1
}

dialog=$(window)
pid=$(player | head -1) # for the clean-up: window runs in a subshell
sleep 1
import -window "$dialog" "$out/first-start.png"
echo "first start: $out/first-start.png (process $pid: $(readlink /proc/"$pid"/exe))"
# Choose English (the first row) and press Select (the bottom row).
w=$(xwininfo -id "$dialog" | sed -n 's/.*Width: //p'); h=$(xwininfo -id "$dialog" | sed -n 's/.*Height: //p')
xdotool mousemove --window "$dialog" 40 54 click 1
sleep 0.3
xdotool mousemove --window "$dialog" $((w / 2)) $((h - 20)) click 1
main=$(window 600)
sleep 2
import -window "$main" "$out/library.png"
echo "main window: $out/library.png"
