# Globals across processes: set in one, read in another, gone when the last holder ends.
. "$TV_SOURCE/tests/rexx/semaphores/_lib.sh"
G="${TAG}glob"

# A holder sets the global and waits until told to end.
rx "call RxEventCreate '$G.go'; call RxSetGlobal '$G', 'from the holder'; call lineout 'ready', 'y'; call lineout 'ready'; call RxEventWaitFor '$G.go', 20000" &
holder=$!
for i in $(seq 1 4800); do [ -s ready ] && break; sleep 0.05; done
check "read in another process" "from the holder" "$(rx "say RxGetGlobal(' ${G} ')")"
check "changed by a third" "new" "$(rx "say RxSetGlobal('$G', 'new')")"
check "seen by a fourth" "new" "$(rx "say RxGetGlobal('$G')")"
check "the holder's global is live" "1" "$(leftover "${G}\$")"
rx "call RxEventOccurred '$G.go'"
wait $holder
check "gone when the last holder ended" "" "$(rx "say RxGetGlobal('$G')")"
check "nothing left behind" "0" "$(leftover "$G")"
exit $((fails > 0))
