/* Run by tv_host: starts the two sub-procedures the host carries and shows what they wrote.
   Usage: build/examples/tv_host examples/host/main.rexx   (run it in a scratch folder) */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
w = RxThread('worker', 'worker.txt', 'four words of text')
p = RxThread('Printer', 'printer.txt', 'first line', 'second line')
say 'WORKER runs on thread' w', PRINTER on thread' p
call WaitFor w
call WaitFor p
do while lines('worker.txt') > 0; say linein('worker.txt'); end
do while lines('printer.txt') > 0; say linein('printer.txt'); end
say 'RxThread(''report'') answers:' RxThread('report')
exit 0

/* A finished thread's id is no longer valid: that is how to wait for one. */
WaitFor: procedure
  parse arg tid
  do while RxResumeThread(tid) \= 'Invalid thread id'
    call RxNap 10
  end
  return
