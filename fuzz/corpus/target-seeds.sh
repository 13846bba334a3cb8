#!/usr/bin/env bash
# Seeds that a fuzz target writes itself (fuzz/seed_writing.h), so that they come from the fuzz
# build: TARGET -write_seeds=FOLDER.  Usage: target-seeds.sh CORPUS_FOLDER TARGET
# Fails, saying so, when the target writes no seed.
set -euo pipefail
out=$1
target=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# With -runs=0 a target that does not know the flag runs nothing rather than fuzzing.
if ! log=$("$target" -write_seeds="$work/seeds" -runs=0 2>&1); then
  printf '%s\n' "$log" >&2
  echo "$(basename "$target"): writing its seeds failed" >&2
  exit 1
fi
if [ -z "$(ls -A "$work/seeds" 2>/dev/null)" ]; then
  echo "$(basename "$target") wrote no seeds (does it handle -write_seeds?)" >&2
  exit 1
fi
cp -r "$work/seeds/." "$out/"
