# A full /dev/shm (a 3 MB one of this test's own, in a mount namespace of its own): a global
# that no longer fits answers '' and the process goes on, its earlier globals whole. Writing
# into a mapping of a full tmpfs would end it with SIGBUS.
if [ -z "$TV_MNTNS" ]; then exec unshare -m env TV_MNTNS=1 bash "$0" "$@"; fi
mount -t tmpfs -o size=3m tmpfs /dev/shm || { echo "FAIL  cannot mount a tmpfs"; exit 1; }
. "$TV_SOURCE/tests/rexx/semaphores/_lib.sh"
check "globals until full, then still alive" "1 1 1 0" "$(rx "
  v = copies('x', 5000)
  n = 0
  do i = 1 to 2000
    if RxSetGlobal('g'i, v) == '' then leave
    n = i
  end
  whole = 1
  do i = 1 to n
    if RxGetGlobal('g'i) \\== v then whole = 0
  end
  say (n > 10) (n < 2000) whole lineout('o.txt', 'w')")"
check "the line was written" "w" "$(cat o.txt)"
exit $((fails > 0))
