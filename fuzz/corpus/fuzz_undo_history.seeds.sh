#!/usr/bin/env bash
# The target writes its seeds itself: the journals of an in-place change and of an append.
exec "$(dirname "${BASH_SOURCE[0]}")/target-seeds.sh" "$@"
