#!/usr/bin/env bash
# The Windows program as a user gets it, under Wine: the installer installs it silently, the
# installed tarvex.exe tells its version and writes and lists the demo archive, and the installed
# window, on an X server of its own (Xvfb, Wine's X11 driver), opens the demo archive given as its
# argument and shows a picture of it. BUILD_DIR/windows-smoke.png is the window then.
# Usage: scripts/windows-smoke.sh BUILD_DIR SETUP.EXE   (Wine's settings as windows-build.sh has them)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$1
setup=$2
version=$(sed -nE 's/^project\(TarvanixDataEX VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
work="$build_dir/smoke"
rm -rf "$work"
mkdir -p "$work"
# The installed program finds its DLLs beside it, nothing through WINEPATH.
unset WINEPATH QT_PLUGIN_PATH
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
fail() {
  echo "windows-smoke: $*" >&2
  exit 1
}

target='C:\TarvexSmoke'
wine "$setup" /S "/D=$target" >"$work/setup.log" 2>&1 || fail "the installer failed"
installed=$(winepath -u "$target")
[ -f "$installed/tarvex.exe" ] && [ -f "$installed/uninstall.exe" ] ||
  fail "the installer put no program in $installed"
shortcuts=("$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Tarvanix\ Data\ EX/*.lnk)
[ -f "${shortcuts[0]}" ] || fail "no Start-menu entry"

told=$(wine "$installed/tarvex.exe" --version 2>&1 | tr -d '\r')
[[ $told == *"$version"* ]] || fail "tarvex.exe --version said: $told"
archive_unix="$work/WARDEMO.DIR"
archive=$(winepath -w "$archive_unix")
wine "$installed/tarvex.exe" demo "$archive" >"$work/demo.log" 2>&1 ||
  fail "tarvex.exe demo failed: $(cat "$work/demo.log")"
listed=$(wine "$installed/tarvex.exe" list "$archive" 2>&1 | tr -d '\r')
[[ $listed == *TITLE.BMP* ]] || fail "tarvex.exe list did not list TITLE.BMP: $listed"
echo "windows-smoke: installed; tarvex.exe --version and list work"

# The window, on a display of its own.
# Xvfb picks a free display itself and tells its number.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
window=""
cleanup() {
  [ -n "$window" ] && kill "$window" 2>/dev/null
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  sleep 0.2
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
display=:$(head -n 1 "$work/display")
export DISPLAY=$display
# Wine's session chose its display driver when it started without one: a new session, on X.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
wine "$installed/tarvanix-data-ex.exe" "$archive" >"$work/window.log" 2>&1 &
window=$!
id=""
for _ in $(seq 120); do
  id=$(xdotool search --onlyvisible --class 'tarvanix-data-ex[.]exe' 2>/dev/null | head -n 1) && [ -n "$id" ] && break
  sleep 0.5
done
[ -n "$id" ] || fail "the window did not come up with the archive (log: $work/window.log)"
sleep 3
import -display "$display" -window root "$work/before.png"
# The first entry of the list, TITLE.BMP, chosen as a user would: a click into the list, Home.
eval "$(xdotool getwindowgeometry --shell "$id")"
xdotool mousemove --window "$id" 60 120 click 1 2>/dev/null
sleep 1
xdotool key --window "$id" Home 2>/dev/null
sleep 3
import -display "$display" -window root "$build_dir/windows-smoke.png"
changed=$(compare -metric AE "$work/before.png" "$build_dir/windows-smoke.png" null: 2>&1 || true)
changed=${changed%% *}
# TITLE.BMP is 320 x 200 pixels: most of them must have come onto the screen.
[ "${changed%.*}" -gt 30000 ] 2>/dev/null ||
  fail "no picture came up ($changed pixels changed; see $build_dir/windows-smoke.png)"
echo "windows-smoke: the window opened the archive and showed TITLE.BMP ($changed pixels);" \
  "screenshot: $build_dir/windows-smoke.png"

# The uninstaller takes the program away again.
wine "$installed/uninstall.exe" /S "_?=$target" >"$work/uninstall.log" 2>&1 || true
