#!/usr/bin/env bash
# Cross-builds the Qt-free core and its tests for 64-bit Windows (MinGW-w64) and runs them under
# Wine, headless, in a Wine prefix of the build's own.
# Usage: scripts/windows-tests.sh [BUILD_DIR] [extra cmake args...]   (JOBS: parallel jobs)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-"$root/build-windows"}
shift || true
# Wine takes only an absolute prefix, and the prefix lives in the build folder.
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)
"$root/scripts/setup.sh" test
SECONDS=0

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DTARVEX_CORE_ONLY=ON \
  -DTARVEX_TESTS=ON -DTARVEX_WERROR=ON "$@"
cmake --build "$build_dir" --parallel "${JOBS:-$(nproc)}"
echo "windows-tests: built in ${SECONDS}s"

# No window, no messages of Wine's own, and no offer to install .NET or a browser engine.
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="$build_dir/wine-prefix"
started=$SECONDS
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # Wine's first start makes the prefix, which takes the longest.
  wineboot --init >"$build_dir/wineboot.log" 2>&1 || {
    cat "$build_dir/wineboot.log" >&2
    exit 1
  }
fi
# The tests' programs share one Wine server; it is stopped however they end.
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineserver -p >/dev/null 2>&1 || true
# Wine's services start with its first program. Started here, in a prefix kept from an earlier run
# too, they hold none of ctest's output open, which would keep a test from ending.
wineboot >>"$build_dir/wineboot.log" 2>&1 || true
echo "windows-tests: Wine ready in $((SECONDS - started))s"

started=$SECONDS
ctest --test-dir "$build_dir" --output-on-failure --parallel "${JOBS:-$(nproc)}" --timeout 600
echo "windows-tests: tests ran in $((SECONDS - started))s, ${SECONDS}s in all"
