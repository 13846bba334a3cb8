#!/usr/bin/env bash
# The target writes its seeds itself: a small archive for each change.
exec "$(dirname "${BASH_SOURCE[0]}")/target-seeds.sh" "$@"
