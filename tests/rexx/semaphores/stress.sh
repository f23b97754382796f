# Sixteen processes hammer one global and one resource for a few seconds: a counter kept
# under the resource loses no increment, a value that is replaced whole by turns (short and
# long) is never read torn, and no request waits in vain.
. "$TV_SOURCE/tests/rexx/semaphores/_lib.sh"
R="${TAG}lock"
C="${TAG}count"
T="${TAG}text"
rx "call RxResourceCreate '$R'; call RxSetGlobal '$C', 0; call RxSetGlobal '$T', '';
    call RxEventCreate '$R.end'; call lineout 'kept', 'y'; call lineout 'kept';
    call RxEventWaitFor '$R.end', 120000" &
for i in $(seq 1 4800); do [ -s kept ] && break; sleep 0.05; done

letters='ABCDEFGHIJKLMNOP'
for w in $(seq 1 16); do
  rx "letters = '$letters'; me = substr(letters, $w, 1); mine = 0; torn = 0; late = 0
      call time 'R'
      do while time('E') < 3
        if RxResourceRequest('$R', 20000) \\= 'Resource available' then do; late = late + 1; iterate; end
        call RxSetGlobal '$C', RxGetGlobal('$C') + 1
        mine = mine + 1
        call RxResourceRelease '$R'
        call RxSetGlobal '$T', copies(me, 600 + $w * 150)
        got = RxGetGlobal('$T')
        l = left(got, 1)
        if got \\== copies(l, 600 + pos(l, letters) * 150) then torn = torn + 1
      end
      say mine torn late" > "w$w.out" &
done
wait %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14 %15 %16 %17
total=0; torn=0; late=0
for w in $(seq 1 16); do
  read m t l < "w$w.out"
  total=$((total + m)); torn=$((torn + t)); late=$((late + l))
done
check "some work was done" "1" "$([ $total -gt 16 ] && echo 1)"
check "no increment lost ($total)" "$total" "$(rx "say RxGetGlobal('$C')")"
check "no torn value" "0" "$torn"
check "no request waited in vain" "0" "$late"
rx "call RxEventOccurred '$R.end'"
wait
check "nothing left behind" "0" "$(leftover "$TAG")"
exit $((fails > 0))
