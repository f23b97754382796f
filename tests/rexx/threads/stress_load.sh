# The thread stress script on two cores (one when the machine has only one), beside a load
# of our own on the same cores: no answer may depend on how fast the threads get to run.
set -e
cores=0,1
[ "$(nproc --all)" -ge 2 ] || cores=0
load=""
trap 'for p in $load; do kill "$p" 2>/dev/null || true; done' EXIT
for _ in 1 2 3 4; do
  taskset -c "$cores" sh -c 'while :; do :; done' &
  load="$load $!"
done
taskset -c "$cores" "$REGINA" "$TV_SOURCE/tests/rexx/threads/stress.rexx"
