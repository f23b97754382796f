/* One row of halt.sh: arg(1) is 'where|setup code|the wait'. Runs the set-up and starts the
   wait, on this thread (where is main) or on a sub-procedure thread (sub), once it has said
   it is ready; a signal is to end the wait. The halt handler says what the wait answered
   ("(none)" when the halt came before it began) and whether a nap there still naps. */
signal on halt
parse arg where '|' setup '|' wait
call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
call RxFuncAdd 'TvDialogLoadFuncs', 'TolvanesDialogs', 'TvDialogLoadFuncs'
call TvDialogLoadFuncs
interpret setup
if where = 'sub' then do
  /* SUBPROCS/WAITER reports in sub.out as the handler below does. */
  call RxThread 'WAITER', wait
  do until lines('sub.out') > 0
    call RxNap 20
  end
  say linein('sub.out')
  exit 0
end
drop r
call lineout 'ready', 'y'
call lineout 'ready'
interpret 'r =' wait
say 'NOHALT|'r
exit 1
halt:
if symbol('r') == 'VAR' then answer = r
else answer = '(none)'
call time 'R'
call RxNap 200
say 'HALT|'answer'|' || (time('E') >= 0.19)
exit 0
