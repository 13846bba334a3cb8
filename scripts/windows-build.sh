#!/usr/bin/env bash
# Cross-builds the whole program for 64-bit Windows against the libraries of
# scripts/windows-deps.sh, runs its tests under Wine, and makes what a Windows user downloads:
#   BUILD_DIR/Tarvanix Data EX/          the program's folder, which runs from where it lies
#   BUILD_DIR/tarvanix-data-ex-VERSION-windows-x64-setup.exe   the installer (NSIS)
#   BUILD_DIR/tarvanix-data-ex-VERSION-windows-x64.zip         the folder, zipped
#   BUILD_DIR/windows-smoke.png          the window under Wine, showing a picture of the demo
# Usage: scripts/windows-build.sh [BUILD_DIR]   (JOBS: parallel jobs; TESTS=0 leaves the tests out)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-"$root/build-windows-full"}
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)
jobs=${JOBS:-$(nproc)}
prefix=$("$root/scripts/windows-deps.sh" --prefix) || {
  echo "windows-build: the Windows libraries are not built; run scripts/windows-deps.sh first" >&2
  exit 1
}
SECONDS=0

# A build against another prefix (other sources, another recipe) starts afresh: the libraries
# CMake found are remembered in its cache.
if [ -f "$build_dir/CMakeCache.txt" ] &&
  ! grep -qxF "TARVEX_WINDOWS_PREFIX:UNINITIALIZED=$prefix" "$build_dir/CMakeCache.txt"; then
  rm -rf "$build_dir/CMakeCache.txt" "$build_dir/CMakeFiles"
fi
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DTARVEX_WINDOWS_PREFIX="$prefix" \
  -DTARVEX_TESTS=ON -DTARVEX_WERROR=ON >"$build_dir/configure.log" 2>&1 || {
  cat "$build_dir/configure.log" >&2
  exit 1
}
cmake --build "$build_dir" --parallel "$jobs" >"$build_dir/build.log" 2>&1 || {
  grep -E -B2 -A12 'error|FAILED' "$build_dir/build.log" | head -n 150 >&2 || true
  exit 1
}
echo "windows-build: built in ${SECONDS}s"

# The compiler's runtime DLLs, which Qt's and ours need.
runtime_dlls=()
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  found=$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")
  [ -f "$found" ] || found=/usr/x86_64-w64-mingw32/lib/$dll
  runtime_dlls+=("$found")
done

# Wine, headless, in a prefix of the build's own; its programs find the DLLs of Qt and the compiler
# through WINEPATH.
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX="$build_dir/wine-prefix"
dll_folders="$(winepath -w "$prefix/bin" 2>/dev/null)"
for dll in "${runtime_dlls[@]}"; do
  dll_folders+=";$(winepath -w "$(dirname "$dll")" 2>/dev/null)"
done
export WINEPATH=$dll_folders QT_PLUGIN_PATH="$prefix/plugins"
started=$SECONDS
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >"$build_dir/wineboot.log" 2>&1 || {
    cat "$build_dir/wineboot.log" >&2
    exit 1
  }
fi
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineserver -p >/dev/null 2>&1 || true
wineboot >>"$build_dir/wineboot.log" 2>&1 || true
echo "windows-build: Wine ready in $((SECONDS - started))s"

if [ "${TESTS:-1}" != 0 ]; then
  started=$SECONDS
  status=0
  ctest --test-dir "$build_dir" --verbose --parallel "$jobs" --timeout 900 \
    >"$build_dir/tests.log" 2>&1 || status=$?
  # Each test program is one ctest test here; GoogleTest's own summary counts the cases.
  passed=$({ grep -oE '\[  PASSED  \] [0-9]+' "$build_dir/tests.log" || true; } |
    awk '{n += $NF} END {print n + 0}')
  skipped=$({ grep -oE '\[  SKIPPED \] [0-9]+' "$build_dir/tests.log" || true; } |
    awk '{n += $NF} END {print n + 0}')
  grep -E 'tests passed|tests failed' "$build_dir/tests.log" || true
  echo "windows-build: $passed test cases passed under Wine, $skipped skipped," \
    "in $((SECONDS - started))s"
  if [ $status -ne 0 ]; then
    grep -E -A40 'FAILED|Failed|\*\*\*' "$build_dir/tests.log" | head -n 200 >&2 || true
    exit 1
  fi
fi

# The program's folder: both programs, tarvex's helpers, the DLLs and Qt's plugins, with a
# qt.conf that points Qt at the plugins beside it.
version=$(sed -nE 's/^project\(TarvanixDataEX VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
folder="$build_dir/Tarvanix Data EX"
rm -rf "$folder"
mkdir -p "$folder/platforms" "$folder/imageformats" "$folder/styles"
cp "$build_dir/apps/tarvanix-data-ex/tarvanix-data-ex.exe" "$build_dir/apps/tarvex/tarvex.exe" \
  "$folder/"
helper_dir=$(sed -n 's/^TARVEX_HELPER_DIR:INTERNAL=//p' "$build_dir/CMakeCache.txt")
mkdir -p "$folder/$helper_dir"
cp "$build_dir/apps/tarvex/$helper_dir/"tarvex-*.exe "$folder/$helper_dir/"
for module in Core Gui Widgets; do
  cp "$prefix/bin/Qt6$module.dll" "$folder/"
done
cp "${runtime_dlls[@]}" "$folder/"
# The helpers run from their own folder and load the same DLLs.
cp "$folder"/*.dll "$folder/$helper_dir/"
cp "$prefix/plugins/platforms/qwindows.dll" "$prefix/plugins/platforms/qoffscreen.dll" \
  "$folder/platforms/"
cp "$prefix/plugins/imageformats/"*.dll "$folder/imageformats/" 2>/dev/null || true
cp "$prefix/plugins/styles/"*.dll "$folder/styles/" 2>/dev/null || true
printf '[Paths]\nPrefix = .\nPlugins = .\n' >"$folder/qt.conf"
cp "$root/LICENSE" "$folder/LICENSE.txt"
find "$folder" \( -name '*.exe' -o -name '*.dll' \) -print0 |
  xargs -0 x86_64-w64-mingw32-strip --strip-unneeded

# The zip, for those who do not install.
zip_file="$build_dir/tarvanix-data-ex-$version-windows-x64.zip"
rm -f "$zip_file"
(cd "$build_dir" && zip -qr -X "$zip_file" "Tarvanix Data EX")

# The installer, with the program's icon made from the icon theme's pictures.
icons=()
for size in 16 24 32 48 64 256; do
  icons+=("$root/packaging/icons/hicolor/${size}x${size}/apps/tarvanix-data-ex.png")
done
convert "${icons[@]}" "$build_dir/tarvanix-data-ex.ico"
setup="$build_dir/tarvanix-data-ex-$version-windows-x64-setup.exe"
makensis -V2 -DVERSION="$version" -DSOURCE="$folder" -DOUTFILE="$setup" \
  -DICON="$build_dir/tarvanix-data-ex.ico" \
  "$root/packaging/windows/installer.nsi" >"$build_dir/nsis.log" 2>&1 || {
  cat "$build_dir/nsis.log" >&2
  exit 1
}
echo "windows-build: $(basename "$setup") and $(basename "$zip_file") made"

# The smoke test: the installer installs under Wine, the installed tarvex tells its version and
# lists the demo archive, and the installed window opens it and shows a picture.
started=$SECONDS
"$root/scripts/windows-smoke.sh" "$build_dir" "$setup"
echo "windows-build: smoke test in $((SECONDS - started))s, ${SECONDS}s in all"
