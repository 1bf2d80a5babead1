#!/usr/bin/env bash
# Builds the Debian package from a configured, built tree and checks it the way
# a distribution would: control fields (dependencies computed by
# dpkg-shlibdeps), the file list, lintian, the desktop entry
# (desktop-file-validate), the AppStream metadata (appstreamcli) and the icons.
#
#   check-package.sh BUILD_DIR [OUT_DIR]
#
# The package is left in OUT_DIR (default: a temporary folder, removed).
set -euo pipefail
build=$(cd "${1:?usage: check-package.sh BUILD_DIR [OUT_DIR]}" && pwd)
if [ -n "${2:-}" ]; then
  mkdir -p "$2"; out=$(cd "$2" && pwd)
else
  out=$(mktemp -d); trap 'rm -rf "$out"' EXIT
fi
id=net.tarsilo.Tarsilo
fail=0
check() { # check <what> <command...>
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; fail=1; fi
}

rm -f "$out"/tarsilo_*.deb
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/tarsilo_*.deb)
echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes)"

info=$(dpkg-deb -I "$deb")
field() { sed -n "s/^ $1: //p" <<<"$info"; }
depends=$(field Depends)
echo "Depends: $depends"
check "package name and version" test "$(field Package) $(field Version)" = "tarsilo $(sed -n 's/^CMAKE_PROJECT_VERSION:[^=]*=//p' "$build/CMakeCache.txt")"
# Qt 5 computed from the executable; FFmpeg 5.1, which the player loads
# itself, listed in CMakeLists.txt.
for lib in libavformat59 libavcodec59 libavfilter8 libswscale6 libavutil57 libqt5widgets5 libqt5sql5 \
    libqt5multimedia5 libc6; do
  check "depends on $lib" grep -qE "(^|, )$lib( |,|$)" <<<"$depends"
done
check "depends on the SQLite driver plug-in" grep -q "libqt5sql5-sqlite" <<<"$depends"

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
want=(./usr/bin/tarsilo "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml"
      "./usr/share/icons/hicolor/scalable/apps/$id.svg" ./usr/share/doc/tarsilo/copyright
      ./usr/share/doc/tarsilo/changelog.gz ./usr/share/man/man1/tarsilo.1.gz)
for s in 16 22 24 32 48 64 128 256 512; do want+=("./usr/share/icons/hicolor/${s}x$s/apps/$id.png"); done
for f in "${want[@]}"; do check "contains ${f#.}" grep -qxF "$f" <<<"$files"; done
check "nothing outside /usr" test -z "$(grep -v '^\./usr/' <<<"$files" | grep -v '^\./$' || true)"

root=$out/root
rm -rf "$root"; dpkg-deb -x "$deb" "$root"
check "desktop entry valid" desktop-file-validate "$root/usr/share/applications/$id.desktop"
check "desktop entry runs the installed executable" \
  grep -qx "Exec=tarsilo" "$root/usr/share/applications/$id.desktop"
check "AppStream metadata valid" appstreamcli validate-tree --no-net "$root/usr"
check "executable stripped" sh -c "! file '$root/usr/bin/tarsilo' | grep -q 'not stripped'"
for s in 16 48 256 512; do
  png=$root/usr/share/icons/hicolor/${s}x$s/apps/$id.png
  check "icon ${s}x$s is a $s x $s PNG" sh -c "file '$png' | grep -q 'PNG image data, $s x $s,'"
done

# Errors and warnings fail; info-level notes do not.
lintian_rc=0
lintian --fail-on error,warning --allow-root "$deb" >"$out/lintian.log" 2>&1 || lintian_rc=$?
sed 's/^/  lintian: /' "$out/lintian.log"
check "lintian clean of errors and warnings" test "$lintian_rc" = 0

if [ "$fail" = 0 ]; then echo "package checks passed"; else echo "package checks FAILED"; fi
exit $fail
