#!/usr/bin/env bash
# The target writes its seeds itself: a small archive with odd names, and files to import.
exec "$(dirname "${BASH_SOURCE[0]}")/target-seeds.sh" "$@"
