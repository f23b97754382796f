#!/bin/bash
# A display that goes away, and a job-properties dialog on a display halted by a signal.
# First the dialog of RxQueueJobProperties is halted by SIGINT and SIGTERM (it ends as
# cancelled, the halt handler runs). Then, with two dialogs and a job-properties dialog open,
# the test's own X server is killed: every dialog answers CLOSE once and later calls on it are
# incorrect calls, the frame actions answer their failure messages, the job-properties dialog
# ends as cancelled, and the process goes on without a display. Runs in a PID namespace of
# its own, as every test that signals does.
if [ -z "$TV_PIDNS" ]; then exec unshare -p -f --mount-proc env TV_PIDNS=1 bash "$0" "$@"; fi
. "$TV_SOURCE/tests/rexx/lib/xsession.sh"
export HOME=$PWD/home XDG_CONFIG_HOME= CUPS_SERVER=$PWD/no-cups.sock
rm -rf "$HOME" && mkdir -p -m 700 "$HOME/.config/tolvanes"
rm -f ./*.out ready
fails=0
check() {  # label expected got
  if [ "$2" == "$3" ]; then echo "ok    $1"; else
    echo "FAIL  $1"; echo "       expected: \"$2\""; echo "       got:      \"$3\""; fails=$((fails + 1)); return 1; fi
}
BOUND=20   # seconds; the waits' own limits are minutes, or none
QUEUE="PDF files.TVPDF.PDF file"
ms_since() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
within() {  # label ms
  if [ "$2" -lt $((BOUND * 1000)) ]; then echo "ok    $1 ($2 ms)"
  else echo "FAIL  $1 ($2 ms)"; fails=$((fails + 1)); fi
}

# -- The job-properties dialog, halted.
for sig in INT TERM; do
  $REGINA "$TV_SOURCE/tests/rexx/threads/_halt.rexx" "main||RxQueueJobProperties('$QUEUE')" >halt.out 2>&1 &
  pid=$!
  x_wait_window '^Job properties' || { echo "FAIL the job-properties dialog did not show"; fails=$((fails + 1)); }
  t0=$(date +%s%N)
  kill -s $sig $pid
  for _ in $(seq 1 $((BOUND * 20))); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
  ms=$(ms_since $t0)
  kill -KILL $pid 2>/dev/null; wait $pid 2>/dev/null; rc=$?
  check "job properties on SIG$sig: ends as cancelled, then halts" "HALT||1" "$(grep -E '^(NO)?HALT' halt.out)" ||
    { echo "       it ended with $rc, saying:"; sed 's/^/       | /' halt.out; }
  within "job properties on SIG$sig: halted soon after the signal" "$ms"
done

# -- The display goes away.
mkdir -p SUBPROCS
cat >SUBPROCS/JOBPROPS <<REXX
call time 'R'
r = RxQueueJobProperties('$QUEUE')
call lineout 'job.out', 'answered "'r'"'
call lineout 'job.out'
REXX
cat >lost.rexx <<'REXX'
parse arg fifo
h1 = opendlg()
h2 = TvDialogOpen(value('TV_SOURCE', , 'ENVIRONMENT')'/tests/rexx/controls/fruit.dlg')
call RxThread 'JOBPROPS'
call lineout 'ready', 'y'
call lineout 'ready'
/* Waits without a limit while the server is killed; what the window manager did to the
   dialogs as they showed (the focus) comes first. */
do until ev = 'CLOSE' | ev = ''
  ev = TvDialogEvent(h1)
end
say 'h1 waited:' ev
/* h2 has not answered yet: its frame actions fail, as nothing can show them now. */
say 'minimize:' RxMinimize(h2)
say 'restore:' RxRestore(h2)
say 'maximize:' RxMaximize(h2)
do until ev = 'CLOSE' | ev = ''
  ev = TvDialogEvent(h2, 500)
end
say 'h2:' ev
say 'h1 again:' try('TvDialogEvent('h1')')
say 'h2 again:' try('TvDialogEvent('h2', 500)')
say 'close h1:' try('TvDialogClose('h1')')
say 'minimize h2:' try('RxMinimize('h2')')
say 'switch:' RxSwitchTo('xlogo')
do until lines('job.out') > 0
  call RxNap 20
end
say 'job:' linein('job.out')
/* Without a display, as when none was there. */
h3 = TvDialogOpen(value('TV_SOURCE', , 'ENVIRONMENT')'/tests/rexx/controls/fruit.dlg')
say 'new dialog:' (verify(h3, '0123456789') = 0) RxMinimize(h3) TvDialogEvent(h3, 0) TvDialogClose(h3)
say 'done'
REXX
x_start_program xlogo
x_wait_window '^xlogo$' || { echo "FAIL xlogo did not show"; exit 1; }
X_LAST_PID=""   # the windows waited for below are our own, never to be started again
rm -f ready job.out
$REGINA "$PWD/lost.rexx" >lost.out 2>&1 &
pid=$!
for _ in $(seq 1 2400); do [ -s ready ] && break; sleep 0.05; done
x_wait_window '^Job properties' || { echo "FAIL the job-properties dialog did not show"; fails=$((fails + 1)); }
t0=$(date +%s%N)
kill -KILL "$X_SERVER_PID"
for _ in $(seq 1 $((BOUND * 20))); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
ms=$(ms_since $t0)
kill -KILL $pid 2>/dev/null; wait $pid 2>/dev/null
check "after the display went away" "h1 waited: CLOSE
minimize: Error trying to minimize
restore: Error trying to restore
maximize: Error trying to maximize
h2: CLOSE
h1 again: 40
h2 again: 40
close h1: 40
minimize h2: 40
switch: Switch Entry not found
job: answered \"\"
new dialog: 1   
done" "$(cat lost.out)"
within "the program went on to its end" "$ms"
exit $((fails > 0))
