# RxKillProcess, inside a PID namespace of its own: whatever the package signalled by
# mistake, nothing outside this test could be reached. The namespace's first process is
# this script again; it starts the processes that _process.rexx acts on.
set -e
if [ "$TV_PIDNS" != 1 ]; then
  exec unshare --pid --fork --mount-proc env TV_PIDNS=1 bash "$0" "$@"
fi
rm -f zombie.pid started cleaned asked.rexx

sleep 300 & sentinel=$!      # must survive everything
sleep 300 & child=$!         # killed by its id
# A zombie: a parent forks a child that exits at once, then becomes a sleep that never reaps
# it. (A shell as that parent may reap the child itself before its exec when it is slow.)
python3 -c '
import os
pid = os.fork()
if pid == 0:
    os._exit(0)
with open("zombie.pid", "w") as f:
    f.write(str(pid))
os.execvp("sleep", ["sleep", "300"])' & zparent=$!
# A REXX program that, asked to end, runs its HALT handler first.
cat > asked.rexx <<'REXX'
signal on halt
call lineout 'started', 'yes'; call lineout 'started'
do forever; call sleep 1; end
halt:
call lineout 'cleaned', 'yes'; call lineout 'cleaned'
exit 0
REXX
"$REGINA" ./asked.rexx & asked=$!
# Waits up to four minutes for a condition (a busy machine may take its time), else fails.
await() {
  local end=$((SECONDS + 240))
  while [ $SECONDS -lt $end ]; do eval "$1" && return 0; sleep 0.05; done
  echo "FAIL  never came true: $1"; exit 1
}
await '[ -s zombie.pid ] && [ -s started ]'
zombie=$(cat zombie.pid)
await '[ "$(awk "{print \$3}" /proc/$zombie/stat 2>/dev/null)" = Z ]'

status=0
"$REGINA" "$TV_SOURCE/tests/rexx/threads/_process.rexx" "$child" "$zombie" "$asked" || status=1
wait "$asked" || true

# A process of another user may not be ended by us.
. "$TV_SOURCE/tests/rexx/lib/as_nobody.sh"
nobody_setup "$TV_SOURCE/tests/rexx/threads/_process_user.rexx"
answer=$(as_nobody "$NOBODY_REGINA" "$NOBODY_DIR/_process_user.rexx" "$sentinel") || status=1
echo "$answer"

if kill -0 "$sentinel" 2>/dev/null; then
  echo "ok    the sentinel process is untouched"
else
  echo "FAIL  the sentinel process was signalled"
  status=1
fi
kill "$sentinel" "$zparent" 2>/dev/null || true
exit $status
