# A process killed with SIGKILL while it owns a resource and holds a global and an event:
# the next request answers at once, the resource can be had again, and nothing of the dead
# process is left. Runs in a PID namespace of its own, as every test that kills does.
if [ -z "$TV_PIDNS" ]; then exec unshare -p -f --mount-proc env TV_PIDNS=1 bash "$0" "$@"; fi
. "$TV_SOURCE/tests/rexx/semaphores/_lib.sh"
R="${TAG}res"
V="${TAG}victim"

# The keeper creates the resource and keeps it while the test runs.
rx "call RxResourceCreate '$R'; call RxEventCreate '$R.end'; call lineout 'kept', 'y'; call lineout 'kept';
    call RxEventWaitFor '$R.end', 30000" &
for i in $(seq 1 4800); do [ -s kept ] && break; sleep 0.05; done

$REGINA "$DO" "r = RxResourceRequest('$R'); call RxSetGlobal '$V', 'doomed'; call RxEventCreate '$V.ev';
    call lineout 'owned', r; call lineout 'owned'; call RxEventWaitFor '$V.ev'" &
victim=$!
for i in $(seq 1 4800); do [ -s owned ] && break; sleep 0.05; done
check "the victim owned it" "Resource available" "$(head -1 owned)"
check "owned, seen elsewhere" "1" "$(rx "say RxResourceQuery('$R')")"
check "others wait" "Timeout waiting for resource" "$(rx "say RxResourceRequest('$R', 100)")"
kill -KILL $victim
wait $victim 2>/dev/null
check "a dead owner owns nothing" "0" "$(rx "say RxResourceQuery('$R')")"
check "next request answers at once, then the resource is free" \
  "Error waiting for resource | 1
Resource available
1" \
  "$(rx "call time 'R'; say RxResourceRequest('$R', 10000) '|' (time('E') < 5); say RxResourceRequest('$R', 0); say RxResourceQuery('$R')")"
check "an owner that ends without releasing counts as dead too" "Error waiting for resource" "$(rx "say RxResourceRequest('$R', 0)")"
check "free now" "Resource available" "$(rx "say RxResourceRequest('$R', 0); call RxResourceRelease '$R'")"
check "the victim's global is gone" "" "$(rx "say RxGetGlobal('$V')")"
check "the victim's event is gone" "Error finding event name" "$(rx "say RxEventQuery('$V.ev')")"
check "the victim's name can be used again" "Event occurred" "$(rx "call RxEventCreate '$V.ev', 'o'; say RxEventWaitFor('$V.ev', 0)")"
rx "call RxEventOccurred '$R.end'"
wait
check "nothing left behind" "0" "$(leftover "$TAG")"
exit $((fails > 0))
