# Hostile process and thread ids, inside a PID namespace of its own: a misread id could
# signal anything, so here nothing outside this test can be reached. This script is the
# namespace's first process (pid 1, which a wrapped id such as 4294967297 would name); it
# notes any SIGTERM it gets. A sentinel process must survive every id that wraps to it.
set -e
if [ "$TV_PIDNS" != 1 ]; then
  exec unshare --pid --fork --mount-proc env TV_PIDNS=1 bash "$0" "$@"
fi
rm -rf init.signalled SUBPROCS
trap 'echo yes > init.signalled' TERM

sleep 300 & sentinel=$!

status=0
"$REGINA" "$TV_SOURCE/tests/rexx/threads/_hostile_ids.rexx" "$sentinel" || status=1

if kill -0 "$sentinel" 2>/dev/null; then
  echo "ok    the sentinel process is untouched"
else
  echo "FAIL  the sentinel process was signalled"
  status=1
fi
if [ -e init.signalled ]; then
  echo "FAIL  pid 1 was signalled"
  status=1
else
  echo "ok    pid 1 is untouched"
fi
kill "$sentinel" 2>/dev/null || true
exit $status
