#!/usr/bin/env bash
# Sets up, builds and runs every test.  Usage: scripts/test.sh [BUILD_DIR] [extra cmake args...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-"$root/build"}
shift || true
"$root/scripts/setup.sh" test
"$root/scripts/build.sh" "$build_dir" -DTARVEX_TESTS=ON -DTARVEX_BENCH=ON "$@"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 600
