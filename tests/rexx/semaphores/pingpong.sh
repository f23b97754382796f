# Two processes hand a turn back and forth 20,000 times through two events (post, wait,
# reset on each side): no post may be lost or taken twice, or one side waits for ever. A
# wait that took a post it had already had returned early and left the other side waiting.
# Each side gives up after 120 s (a bound far above the second or so this takes), and a
# side still running then is killed. Runs in a PID namespace of its own.
if [ -z "$TV_PIDNS" ]; then exec unshare -p -f --mount-proc env TV_PIDNS=1 bash "$0" "$@"; fi
. "$TV_SOURCE/tests/rexx/semaphores/_lib.sh"
P="${TAG}pp"
n=20000
side() {  # side mine theirs first
  $REGINA "$DO" "
    call RxEventCreate '$P.$1'
    do while RxEventQuery('$P.$2') == 'Error finding event name'; call RxNap 1; end
    done = 0
    do i = 1 to $n
      if '$3' == 'first' then call RxEventOccurred '$P.$2'
      if RxEventWaitFor('$P.$1', 120000) \\== 'Event occurred' then leave
      call RxEventReset '$P.$1'
      if '$3' \\== 'first' then call RxEventOccurred '$P.$2'
      done = i
    end
    call lineout '$1.out', done
    call lineout '$1.out'
    call RxNap 200  /* the other side's last wait needs this event */"
}
side pong ping second &
second=$!
side ping pong first &
first=$!
wait $first; wait $second
check "every turn handed over" "$n $n" "$(cat ping.out 2>/dev/null) $(cat pong.out 2>/dev/null)"
check "nothing left behind" "0" "$(leftover "$P")"
exit $((fails > 0))
