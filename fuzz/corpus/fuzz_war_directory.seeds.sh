#!/usr/bin/env bash
# Seeds the directory fuzzer with the demo archive.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
tool="$root/build/apps/tarvex/tarvex"
if [ -x "$tool" ]; then "$tool" demo "$1/demo.dir" >/dev/null; fi
