#!/usr/bin/env bash
# Makes the screenshots in docs/screenshots from the program itself: builds tarvex and
# tarvex-screenshots (tools/screenshots) into BUILD_DIR, writes the demo archive with
# `tarvex demo`, and photographs the real window, offscreen, on it. The texts are the English
# ones whatever the desktop's language is.
# Usage: scripts/make-screenshots.sh [BUILD_DIR] [extra cmake args...]
# (BUILD_DIR defaults to build-screenshots; JOBS, default all cores, limits the build.)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-"$root/build-screenshots"}
shift || true

fail() {
  echo "make-screenshots: $*" >&2
  exit 1
}

# The tools need neither the tests nor the benchmarks; an existing build keeps its settings.
configure=()
[[ -f $build_dir/CMakeCache.txt ]] ||
  configure=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVEX_TESTS=OFF -DTARVEX_BENCH=OFF)
cmake -S "$root" -B "$build_dir" "${configure[@]}" "$@" ||
  fail "configuring $build_dir failed"
cmake --build "$build_dir" --parallel "${JOBS:-$(nproc)}" --target tarvex tarvex-screenshots ||
  fail "building in $build_dir failed"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build_dir/apps/tarvex/tarvex" demo "$work/WARDEMO.DIR" >/dev/null || fail "tarvex demo failed"
out="$root/docs/screenshots"
mkdir -p "$out"
LC_ALL=C.UTF-8 LANGUAGE= QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1 \
  "$build_dir/tools/screenshots/tarvex-screenshots" "$work/WARDEMO.DIR" "$out" ||
  fail "tarvex-screenshots failed"
