#!/usr/bin/env bash
# Installs every Debian package the player, its tests and the demo need. Safe to run again.
set -euo pipefail
pkgs=(
  cmake g++ pkg-config ccache
  qtbase5-dev qtmultimedia5-dev libqt5svg5-dev libqt5opengl5-dev qttools5-dev qttools5-dev-tools
  libqt5sql5-sqlite libqt5multimedia5-plugins
  libavformat-dev libavcodec-dev libavfilter-dev libswscale-dev libavutil-dev
  libcpp-httplib-dev libssl-dev
  ffmpeg espeak-ng pulseaudio pulseaudio-utils xvfb libgl1-mesa-dri sox imagemagick
  fonts-noto-core fonts-roboto-unhinted fontforge python3-fontforge
  sqlite3 dbus-x11 x11-utils xauth openssl iproute2 util-linux
  clang libclang-rt-14-dev
  librsvg2-bin desktop-file-utils appstream lintian dpkg-dev file dex xdotool openbox
  at-spi2-core python3-pyatspi
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
