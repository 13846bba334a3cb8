#!/usr/bin/env bash
# The target writes its seeds itself: a small archive of texts and the patterns to find in it.
exec "$(dirname "${BASH_SOURCE[0]}")/target-seeds.sh" "$@"
