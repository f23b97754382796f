#!/bin/bash
# A halt the interpreter is asked for (Ctrl-C, SIGTERM, SIGHUP) ends every wait of the package:
# the call answers with its time-out or failure text and the program's halt handler runs,
# long before the wait's own limit (ten minutes, or none). Each row starts a program that
# waits, signals it once the wait has begun, and measures how long the halt takes. Runs in a
# PID namespace of its own, as every test that signals does.
if [ -z "$TV_PIDNS" ]; then exec unshare -p -f --mount-proc env TV_PIDNS=1 bash "$0" "$@"; fi
. "$TV_SOURCE/tests/rexx/semaphores/_lib.sh"
unset DISPLAY
export HOME=$PWD/home XDG_CONFIG_HOME=
rm -rf "$HOME" && mkdir -p -m 700 "$HOME" && mkdir -p -m 700 "$HOME/.config/tolvanes"
TAG="H$RANDOM$RANDOM"
RUN="$TV_SOURCE/tests/rexx/threads/_halt.rexx"
BOUND=20   # seconds from the signal to the program's end; the waits' own limits are minutes
LOCK="$HOME/.config/tolvanes/profile.ini.lock"
KEEPER_PIDS=()
trap 'for p in "${KEEPER_PIDS[@]}"; do kill "$p" 2>/dev/null; done' EXIT

# Another process owns the resource and holds the profile's lock for the whole test.
rx "call RxResourceCreate '${TAG}res', 'owned'; call RxEventCreate '${TAG}end';
    call lineout 'kept', 'y'; call lineout 'kept'; call RxEventWaitFor '${TAG}end', 600000" &
KEEPER_PIDS+=($!)
flock -x "$LOCK" sleep 600 &
KEEPER_PIDS+=($!)
for _ in $(seq 1 2400); do [ -s kept ] && break; sleep 0.05; done
[ -s kept ] || { echo "FAIL the keeper did not start"; exit 1; }

# A sub-procedure that runs a wait on its own thread and reports as the main program does.
mkdir -p SUBPROCS
cat >SUBPROCS/WAITER <<'REXX'
signal on halt
drop r
call lineout 'ready', 'y'
call lineout 'ready'
interpret 'r =' arg(1)
call lineout 'sub.out', 'NOHALT|'r
return
halt:
if symbol('r') == 'VAR' then answer = r
else answer = '(none)'
call time 'R'
call RxNap 200
call lineout 'sub.out', 'HALT|'answer'|' || (time('E') >= 0.19)
call lineout 'sub.out'
return
REXX
DLG="h = TvDialogOpen('$TV_SOURCE/tests/rexx/controls/fruit.dlg')"
EV="call RxEventCreate '${TAG}ev'"
# where | signals | set-up | the wait | its answer when halted
rows=(
  "main|INT TERM HUP||RxNap(600000)|"
  "main|INT TERM|$EV|RxEventWaitFor('${TAG}ev')|Interrupted waiting for event"
  "main|INT TERM|$EV|RxEventWaitFor('${TAG}ev', 600000)|Interrupted waiting for event"
  "main|INT TERM||RxResourceRequest('${TAG}res')|Interrupted waiting for resource"
  "main|INT TERM||RxResourceRequest('${TAG}res', 600000)|Interrupted waiting for resource"
  "main|INT TERM|$DLG|TvDialogEvent(h)|"
  "main|INT TERM|$DLG|TvDialogEvent(h, 600000)|"
  "main|INT TERM||RxQueueSetDefault('.')|"
  # A sub-procedure thread started first installs the interpreter's handlers again. The
  # hang-up handler it then installs leaves the clause under way at once: the wait ends, but
  # its answer is never assigned.
  "main|INT TERM|call RxThread 'NOP'; call RxNap 200; $EV|RxEventWaitFor('${TAG}ev')|Interrupted waiting for event"
  "main|HUP|call RxThread 'NOP'; call RxNap 200; $EV|RxEventWaitFor('${TAG}ev')|(none)"
  "sub|INT TERM|$EV|RxEventWaitFor('${TAG}ev')|Interrupted waiting for event"
  "sub|INT TERM||RxNap(600000)|"
  # A FIFO nobody writes to: the reader waits for a writer, and a halt ends the wait.
  "main|INT TERM||RxLineCount('fifo')|0"
  "main|INT TERM||RxRead('st.', 'fifo')|"
)
mkfifo fifo
echo 'return' >SUBPROCS/NOP

for row in "${rows[@]}"; do
  IFS='|' read -r where signals setup wait want <<<"$row"
  for sig in $signals; do
    label="$where: $wait on SIG$sig"
    got="" ms=""
    # A signal that comes before the wait has begun halts the program before it (answer
    # "(none)"); such a try is repeated with a longer delay, so a slow machine only takes longer.
    for delay in 0.2 0.5 1 2 4 8; do
      rm -f ready sub.out out
      $REGINA "$RUN" "$where|$setup|$wait" >out 2>&1 &
      pid=$!
      for _ in $(seq 1 2400); do [ -s ready ] && break; sleep 0.05; done
      sleep "$delay"
      t0=$(date +%s%N)
      if [ "$where" = main ]; then
        kill -s "$sig" $pid
      else
        # The sub-procedure's thread: the process's only thread besides the main one.
        tids=$(ls "/proc/$pid/task" | grep -vx "$pid")
        if [ "$(echo $tids | wc -w)" != 1 ]; then
          echo "FAIL  $label: threads besides the main one: $tids"; fails=$((fails + 1))
        fi
        "$TV_BUILD/tests/tv_tgkill" "$pid" "$tids" "$(kill -l "$sig")"
      fi
      for _ in $(seq 1 $((BOUND * 20))); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
      t1=$(date +%s%N)
      kill -KILL $pid 2>/dev/null
      wait $pid 2>/dev/null
      got=$(grep -E '^(HALT|NOHALT)' out | tail -1)
      ms=$(( (t1 - t0) / 1000000 ))
      [ "$got" = "HALT|(none)|1" ] && [ "$want" != "(none)" ] || break
    done
    check "$label answers, then halts" "HALT|$want|1" "$got"
    if [ "$ms" -lt $((BOUND * 1000)) ]; then echo "ok    $label: halted $ms ms after the signal"
    else echo "FAIL  $label: halted $ms ms after the signal"; fails=$((fails + 1)); cat out; fi
  done
done

check "the profile was not written while another process held its lock" "" \
  "$(grep -s QUEUE "$HOME/.config/tolvanes/profile.ini")"
rx "call RxEventOccurred '${TAG}end'"
exit $((fails > 0))
