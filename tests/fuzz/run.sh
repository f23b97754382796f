#!/bin/bash
# Runs each libFuzzer program of a TV_FUZZ build for a bounded time: run.sh BUILD SECONDS.
# Each starts from its seed corpus (tests/fuzz/corpus/<target>, left as it is) and keeps
# what it finds in BUILD/fuzz/corpus/<target>; a failing input is written to
# BUILD/fuzz/crashes/ and ends the run with a non-zero status.
set -u
build=$1
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
failed=()
mkdir -p "$build/fuzz/crashes" "$build/fuzz/tmp"
# The targets make their scratch folders here, so one left by a crash stays in the build.
export TMPDIR="$build/fuzz/tmp"
for exe in "$build"/fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  name=${exe##*/fuzz_}
  work="$build/fuzz/corpus/$name"
  mkdir -p "$work"
  echo "== $name: $seconds s"
  if ! "$exe" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build/fuzz/crashes/$name-" "$work" "$here/corpus/$name" \
      2> "$build/fuzz/$name.log"; then
    failed+=("$name")
    tail -n 40 "$build/fuzz/$name.log"
  fi
  grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$build/fuzz/$name.log" | sed 's/^/   /'
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]} (inputs in $build/fuzz/crashes)"
  exit 1
fi
echo "all fuzzers ran clean"
