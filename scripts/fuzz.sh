#!/usr/bin/env bash
# Builds every fuzz target with clang's libFuzzer and runs each for a bounded time on its seed
# corpus.  Usage: scripts/fuzz.sh [BUILD_DIR] [SECONDS_PER_TARGET]
# Seeds: fuzz/corpus/<target>/ (committed) plus, when a target has a seeds.sh, what it copies in
# (it is given the corpus folder and the target; a seeds.sh that fails fails the run, and that
# target is not run); fuzz/corpus/<target>.options holds more libFuzzer options for that target
# (such as -max_len).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-"$root/build-fuzz"}
seconds=${2:-60}
"$root/scripts/setup.sh" test
CC=clang-14 CXX=clang++-14 BUILD_TYPE=RelWithDebInfo "$root/scripts/build.sh" "$build_dir" \
  -DTARVEX_FUZZ=ON -DTARVEX_SANITIZE=ON
# libFuzzer checks each input for leaks itself. The sanitizer's own check at exit is left out: it
# stops every thread to scan them, and Qt's threads, half torn down by then, now and then crash
# its tracer (a signal 11 in LeakSanitizer, with no input to blame).
export ASAN_OPTIONS=detect_leaks=1:leak_check_at_exit=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in $(find "$build_dir/fuzz" -type f -name 'fuzz_*' -perm -u+x | sort); do
  name=$(basename "$target")
  work="$build_dir/corpus/$name"
  mkdir -p "$work"
  [ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$work/"
  if [ -x "$root/fuzz/corpus/$name.seeds.sh" ] &&
      ! "$root/fuzz/corpus/$name.seeds.sh" "$work" "$target"; then
    echo "== $name: FAILED to make its seeds"
    status=1
    continue
  fi
  options=()
  [ -f "$root/fuzz/corpus/$name.options" ] && read -r -a options <"$root/fuzz/corpus/$name.options"
  echo "== $name for ${seconds}s ${options[*]}"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${options[@]}" \
      -artifact_prefix="$build_dir/crash-$name-" "$work" >"$build_dir/$name.log" 2>&1; then
    tail -n 60 "$build_dir/$name.log"
    status=1
  else
    tail -n 1 "$build_dir/$name.log"
  fi
done
exit $status
