#!/bin/bash
# Runs every benchmark: bench/*.rexx with regina against the built library, and the
# compiled bench_* programs. Each prints its figures beside the peer's and the floor's.
# Benchmarks are never tests: nothing here has a time limit.
set -e
build=${1:-$(pwd)/build}
here=$(cd "$(dirname "$0")" && pwd)
export LD_LIBRARY_PATH=$build${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
shopt -s nullglob
ran=0
for prog in "$build"/bench/bench_*; do
  echo "== $(basename "$prog")"
  # A program that its script drives (it wants the script's files) says so and fails here:
  # the rest of the run goes on.
  "$prog" || echo "(left to its script: it answered $?)"
  ran=1
done
for script in "$here"/*.rexx; do
  echo "== $(basename "$script")"
  (cd "$(mktemp -d)" && regina "$script")
  ran=1
done
for script in "$here"/*.sh; do
  [ "$(basename "$script")" = run.sh ] && continue
  echo "== $(basename "$script")"
  # One benchmark that stops early (its display went away, say) leaves the others to run.
  BUILD=$build bash "$script" || echo "(stopped: it answered $?)"
  ran=1
done
[ $ran = 1 ] || echo "no benchmarks yet"
