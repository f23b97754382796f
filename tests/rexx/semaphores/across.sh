# Events and resources across processes: names in any case, every waiter released by one
# post, ownership seen from another process, and a ping-pong with no lost wake-up.
. "$TV_SOURCE/tests/rexx/semaphores/_lib.sh"
E="${TAG}ev"
R="${TAG}res"

# The owner process creates an event 'Ready' and a resource it requests twice, then waits.
rx "call RxEventCreate '$E.Ready'; call RxEventCreate '$E.go'; call RxResourceCreate '$R';
    call RxResourceRequest '$R'; call RxResourceRequest '$R', 0;
    call lineout 'ready', 'y'; call lineout 'ready';
    call RxEventWaitFor '$E.go', 20000; call RxResourceRelease '$R';
    call RxEventWaitFor '$E.go2', 20000; call RxResourceRelease '$R';
    call RxEventWaitFor '$E.end', 20000" > owner.out &
owner=$!
for i in $(seq 1 4800); do [ -s ready ] && break; sleep 0.05; done
check "'Ready' found as 'ready'" "0" "$(rx "say RxEventQuery('$(echo $E | tr A-Z a-z).ready')")"
check "second create elsewhere" "Error creating event" "$(rx "say RxEventCreate('$E.READY')")"
check "owned twice, seen elsewhere" "2" "$(rx "say RxResourceQuery('$R')")"
check "request 0 from elsewhere" "Timeout waiting for resource" "$(rx "say RxResourceRequest('$R', '0')")"
check "release from elsewhere does nothing" "2" "$(rx "call RxResourceRelease '$R'; say RxResourceQuery('$R')")"

# Three waiters in other processes, released by one post.
rx "call RxEventCreate '$E.go2'; call RxEventCreate '$E.end'; call lineout 'made', 'y'; call lineout 'made'; call RxEventWaitFor '$E.end', 20000" &
maker=$!
for i in $(seq 1 4800); do [ -s made ] && break; sleep 0.05; done
# Limits that do not begin with a digit wait without one, like no limit at all.
limit=([1]="'-5'" [2]="'soon'" [3]="")
for w in 1 2 3; do
  rx "call lineout 'w$w.up', 'y'; call lineout 'w$w.up'; say RxEventWaitFor('$E.Ready'${limit[$w]:+, ${limit[$w]}})" > "w$w.out" &
done
for i in $(seq 1 4800); do [ -s w1.up ] && [ -s w2.up ] && [ -s w3.up ] && break; sleep 0.05; done
sleep 0.3
check "post from yet another process" "" "$(rx "say RxEventOccurred('$E.ready')")"
wait %3 %4 %5 2>/dev/null
sleep 0.1
for w in 1 2 3; do check "waiter $w (limit ${limit[$w]:-none}) released" "Event occurred" "$(cat w$w.out)"; done
check "posted once" "Event occurred 1 times since last reset" "$(rx "say RxEventReset('$E.ready')")"

# Releases by the owner on its own thread: once, still owned; twice, free.
rx "call RxEventOccurred '$E.go'"
sleep 0.3
check "released once" "1" "$(rx "say RxResourceQuery('$R')")"
rx "call RxEventOccurred '$E.go2'"
sleep 0.3
check "released twice" "0" "$(rx "say RxResourceQuery('$R')")"
check "then available elsewhere" "Resource available" "$(rx "say RxResourceRequest('$R', 0)")"
rx "call RxEventOccurred '$E.end'"
wait

# Ping-pong: every wait has a limit, so a lost wake-up shows as a timeout.
# Each side creates the event it waits on, so neither is gone while the other posts it.
rx "call RxEventCreate '$E.ping'; call lineout 'pp', 'y'; call lineout 'pp';
    bad = 0
    do i = 1 to 2000
      if RxEventWaitFor('$E.ping', 10000) \\= 'Event occurred' then bad = bad + 1
      call RxEventReset '$E.ping'
      call RxEventOccurred '$E.pong'
    end
    say bad" > ponger.out &
for i in $(seq 1 4800); do [ -s pp ] && break; sleep 0.05; done
check "ping-pong: no lost wake-up" "0" "$(rx "call RxEventCreate '$E.pong'; bad = 0
    do i = 1 to 2000
      call RxEventOccurred '$E.ping'
      if RxEventWaitFor('$E.pong', 10000) \\= 'Event occurred' then bad = bad + 1
      call RxEventReset '$E.pong'
    end
    say bad")"
wait
check "ponger saw every ping" "0" "$(cat ponger.out)"
check "nothing left behind" "0" "$(leftover "$TAG")"
exit $((fails > 0))
