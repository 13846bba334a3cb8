#!/usr/bin/env bash
# Sets up, builds and starts the program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$root/build"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build_dir" >/dev/null
demo="$root/build/WARDEMO.DIR"
[ -f "$demo" ] || "$build_dir/apps/tarvex/tarvex" demo "$demo"
"$build_dir/apps/tarvex/tarvex" list "$demo"
