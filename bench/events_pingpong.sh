#!/bin/bash
# Event ping-pong between two regina processes, 10,000 round trips: the package's named
# events against regutil's named event semaphores, and against the C++ floor (a futex
# ping-pong between two processes, and our platform layer's events called from C++).
set -e
# Once on one CPU and once on two (the last two this process may use), each whole run pinned:
# the figures then hold from run to run, and a wait that watches before it sleeps only
# helps where the poster runs on another CPU.
if [ -z "$TV_PINNED" ] && command -v taskset >/dev/null; then
  cpus=($(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | while IFS=- read a b; do seq "$a" "${b:-$a}"; done))
  if [ ${#cpus[@]} -ge 2 ]; then
    one=${cpus[-1]}; two=${cpus[-2]},${cpus[-1]}
    echo "-- on one CPU ($one)"; TV_PINNED=1 taskset -c "$one" bash "$0" "$@"
    echo "-- on two CPUs ($two)"; TV_PINNED=1 taskset -c "$two" bash "$0" "$@"
    exit 0
  fi
fi
build=${BUILD:-$(pwd)/build}
here=$(cd "$(dirname "$0")" && pwd)
export LD_LIBRARY_PATH=$build${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
n=10000
run() {  # impl -> seconds
  local tag="PP$$x$1$RANDOM"
  regina "$here/events/ponger.rexx" "$1 $n $tag" &
  local t
  t=$(regina "$here/events/pinger.rexx" "$1 $n $tag")
  wait
  echo "$t"
}
# Each figure is the best of three runs: the machine may be busy with other work.
best() { printf '%s\n' "$@" | sort -g | head -1; }
ours=$(best "$(run ours)" "$(run ours)" "$(run ours)")
peer=$(best "$(run regutil)" "$(run regutil)" "$(run regutil)")
f=(); l=()
for i in 1 2 3; do
  read a b <<< "$("$build/bench/bench_events_floor" --quiet $n)"
  f+=("$a"); l+=("$b")
done
floor_futex=$(best "${f[@]}")
floor_layer=$(best "${l[@]}")
awk -v n=$n -v o="$ours" -v p="$peer" -v f="$floor_futex" -v l="$floor_layer" 'BEGIN {
  printf "event ping-pong, %d round trips between two processes (best of three)\n", n
  printf "  ours (RxEventOccurred/WaitFor/Reset)   %8.3f s  %7.2f us/round trip\n", o, o * 1e6 / n
  printf "  regutil (SysPost/Wait/ResetEventSem)   %8.3f s  %7.2f us/round trip\n", p, p * 1e6 / n
  printf "  floor: futex ping-pong in C++          %8.3f s  %7.2f us/round trip\n", f, f * 1e6 / n
  printf "  our layer from C++ (DosPostEventSem..) %8.3f s  %7.2f us/round trip\n", l, l * 1e6 / n
  printf "  ours / regutil %.2f   ours / floor %.2f   layer / floor %.2f\n", o / p, o / f, l / f
}'
