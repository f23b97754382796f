# A process that keeps the handles of the events and resources it opened by name between its
# calls must answer as if it opened them afresh: after the holder removes them and another
# process makes them again under the same names, it sees the new ones; after their holder is
# killed (nobody has removed them yet), it finds none. Runs in a PID namespace of its own, as
# every test that kills does.
if [ -z "$TV_PIDNS" ]; then exec unshare -p -f --mount-proc env TV_PIDNS=1 bash "$0" "$@"; fi
. "$TV_SOURCE/tests/rexx/semaphores/_lib.sh"
E="${TAG}kept.ev"
M="${TAG}kept.res"
waitfor() { for _ in $(seq 1 600); do [ -s "$1" ] && return; sleep 0.05; done; }

# The watcher looks at both names once per step, in one process all along.
rx "
  do n = 1 to 3
    do 6000 while stream('go.'n, 'c', 'query exists') == ''; call RxNap 5; end
    call lineout 'seen.'n, RxEventQuery('$E') '|' RxResourceQuery('$M')
    call lineout 'seen.'n
  end" &
watcher=$!

rx "call RxEventCreate '$E'; call RxEventOccurred '$E'; call RxResourceCreate '$M'
    call lineout 'made.1', 'y'; call lineout 'made.1'
    do 6000 while stream('end.1', 'c', 'query exists') == ''; call RxNap 5; end" &
first=$!
waitfor made.1
: > go.1; waitfor seen.1
check "the first objects" "1 | 0" "$(cat seen.1)"

# Removed (their only holder ends), then made again under the same names, posted three
# times and owned.
: > end.1; wait $first
$REGINA "$DO" "call RxEventCreate '$E'; do 3; call RxEventOccurred '$E'; end
    call RxResourceCreate '$M'; call RxResourceRequest '$M'
    call lineout 'made.2', 'y'; call lineout 'made.2'
    call RxNap 60000" &
second=$!
waitfor made.2
: > go.2; waitfor seen.2
check "made again: the new ones, not the kept handles' old objects" "3 | 1" "$(cat seen.2)"

# Their holder killed: nobody has removed them, and yet nobody holds them.
kill -KILL $second; wait $second 2>/dev/null
: > go.3; waitfor seen.3
check "their holder killed: none by those names" \
  "Error finding event name | Error finding resource name" "$(cat seen.3)"
wait $watcher
check "nothing left behind" "0" "$(leftover "$TAG")"
exit $((fails > 0))
