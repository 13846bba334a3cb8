#!/usr/bin/env bash
# Sets up, builds and starts the program, with a demo archive ready to open.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$root/build"
"$root/scripts/setup.sh"
echo "Building the two programs into $build_dir ..."
TARGETS="tarvex tarvanix-data-ex" "$root/scripts/build.sh" "$build_dir" \
  -DTARVEX_TESTS=OFF -DTARVEX_BENCH=OFF
demo="$build_dir/WARDEMO.DIR"
[ -f "$demo" ] || "$build_dir/apps/tarvex/tarvex" demo "$demo"
echo "Demo archive: $demo (open it with File > Open War*.Dir, or name it: scripts/start.sh $demo)"
exec "$build_dir/apps/tarvanix-data-ex/tarvanix-data-ex" "$@"
