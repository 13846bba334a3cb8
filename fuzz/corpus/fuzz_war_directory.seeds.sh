#!/usr/bin/env bash
# The target writes its seeds itself: the demo archive and a small one.
exec "$(dirname "${BASH_SOURCE[0]}")/target-seeds.sh" "$@"
