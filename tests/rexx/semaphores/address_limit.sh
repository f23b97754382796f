# Named objects in a process whose address space is limited (ulimit -v 1000000, about 1 GB):
# globals, events and resources by the hundred, with values long enough that the registry
# has to grow while two processes use it. The reader has the registry open before the maker
# grows it, and then reads what was stored in the part that grew. A /dev/shm of the test's
# own, in a mount namespace of its own, so the registry holds only what this test makes.
# Under the sanitizers (which reserve terabytes of address space for themselves) the same
# runs without the limit.
if [ -z "$TV_MNTNS" ]; then exec unshare -m env TV_MNTNS=1 bash "$0" "$@"; fi
mount -t tmpfs -o size=512m tmpfs /dev/shm || { echo "FAIL  cannot mount a tmpfs"; exit 1; }
. "$TV_SOURCE/tests/rexx/semaphores/_lib.sh"
grep -q libasan "$REGINA" || ulimit -v 1000000
G="${TAG}lim"
rx "
  call RxSetGlobal '$G.reader', 'here'
  call lineout 'ready.txt', 'ready'
  call lineout 'ready.txt'
  do while \\ RxFileExists('made.txt'); call RxNap 10; end
  long = copies('0123456789', 10000)
  g = 0; l = 0; e = 0; r = 0
  do i = 1 to 300
    g = g + (RxGetGlobal('$G.'i) == 'short' i)
    l = l + (RxGetGlobal('$G.long.'i) == i || long)
    e = e + (RxEventOccurred('$G.ev.'i) == '')
    r = r + datatype(RxResourceQuery('$G.res.'i), 'W')
  end
  call lineout 'read.txt', g l e r
  call lineout 'read.txt'
" &
reader=$!
for _ in $(seq 6000); do [ -s ready.txt ] && break; sleep 0.01; done
check "the maker made 1,200 objects while the reader had the registry open" "0" "$(rx "
  bad = 0
  do i = 1 to 300
    if RxSetGlobal('$G.'i, 'short' i) \\== 'short' i then bad = bad + 1
  end
  long = copies('0123456789', 10000)
  do i = 1 to 300
    if RxSetGlobal('$G.long.'i, i || long) == '' then bad = bad + 1
  end
  do i = 1 to 300
    h = RxEventCreate('$G.ev.'i); if h == '' | verify(h, '0123456789') > 0 then bad = bad + 1
    h = RxResourceCreate('$G.res.'i); if h == '' | verify(h, '0123456789') > 0 then bad = bad + 1
  end
  say bad
  call lineout 'made.txt', 'made'
  call lineout 'made.txt'
  do while \\ RxFileExists('read.txt'); call RxNap 10; end
")"
wait $reader
check "the reader reaches them all" "300 300 300 300" "$(cat read.txt)"
size=$(stat -c %s /dev/shm/tolvanes-$(id -u)/registry)
check "the registry grew, and is as long as what it holds (under 1 GiB)" "1 1" \
  "$((size > 33554432)) $((size < 1073741824))"
check "nothing left behind" "0" "$(leftover "$G")"
exit $((fails > 0))
