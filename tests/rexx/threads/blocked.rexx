/* Suspends of sub-procedures that are blocked in the system: a read of a FIFO, a long
   external command, an event wait. The suspend answers at once, the blocked call is not
   broken by it (the read still gets its line), and the program runs on only once resumed. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0
address system 'rm -rf SUBPROCS *.txt *.ready *.done fifo; mkdir -p SUBPROCS; mkfifo fifo'
/* Each writes OUT.ready just before it blocks; a suspend before the block holds it between
   clauses instead, with the same outcome. */
call makesub 'READER', "parse arg fifo, out", "call ready out", "line = linein(fifo)",,
  "call lineout out, '['line']'; call lineout out", "exit",,
  "ready: call lineout arg(1)'.ready', 'x'; call lineout arg(1)'.ready'; return"
call makesub 'COMMAND', "parse arg out", "call ready out", "address system 'sleep 1; touch cmd.done'",,
  "call lineout out, 'after'; call lineout out", "exit",,
  "ready: call lineout arg(1)'.ready', 'x'; call lineout arg(1)'.ready'; return"
call makesub 'REQUESTER', "parse arg res, out", "call ready out", "r = RxResourceRequest(res)",,
  "call lineout out, r; call lineout out; call RxResourceRelease res", "exit",,
  "ready: call lineout arg(1)'.ready', 'x'; call lineout arg(1)'.ready'; return"
call makesub 'WAITER', "parse arg ev, out", "call ready out", "r = RxEventWaitFor(ev)",,
  "call lineout out, r; call lineout out", "exit",,
  "ready: call lineout arg(1)'.ready', 'x'; call lineout arg(1)'.ready'; return"

/* The FIFO: the reader blocks in its open (no writer yet) or its read. */
tid = RxThread('reader', 'fifo', 'got.txt')
call Ready 'got.txt'
fails = fails + check('suspend a FIFO reader', 'Suspended', RxSuspendThread(tid))
call lineout 'fifo', 'hello'
call lineout 'fifo'
call RxNap 300
fails = fails + check('held: the line is not used yet', 0, stream('got.txt', 'c', 'query exists') \= '')
fails = fails + check('resume the reader', 'Resumed', RxResumeThread(tid))
fails = fails + check('the reader ends', 1, waitend(tid))
fails = fails + check('the read got its line', '[hello]', linein('got.txt'))

/* A long command: held before the clause after it. */
tid = RxThread('command', 'after.txt')
call Ready 'after.txt'
fails = fails + check('suspend during a command', 'Suspended', RxSuspendThread(tid))
do 2000 until stream('cmd.done', 'c', 'query exists') \= ''
  call RxNap 10
end
call RxNap 300
fails = fails + check('the command ended, the program did not go on', 0,,
                      stream('after.txt', 'c', 'query exists') \= '')
fails = fails + check('resume after the command', 'Resumed', RxResumeThread(tid))
fails = fails + check('it runs on to its end', 1, waitend(tid))
fails = fails + check('and did the rest', 'after', linein('after.txt'))

/* An event wait: held at once; a post while held is not lost, and not acted on until the
   resume. */
ev = 'tv.blocked.'directory()
call RxEventCreate ev
tid = RxThread('waiter', ev, 'waited.txt')
call Ready 'waited.txt'
fails = fails + check('suspend an event wait', 'Suspended', RxSuspendThread(tid))
call RxEventOccurred ev
call RxNap 300
fails = fails + check('posted while held: still held', 0,,
                      stream('waited.txt', 'c', 'query exists') \= '')
fails = fails + check('resume the waiter', 'Resumed', RxResumeThread(tid))
fails = fails + check('the waiter ends', 1, waitend(tid))
fails = fails + check('the post reached it', 'Event occurred', linein('waited.txt'))

/* A resource request: held at once; a release while held lets another thread have it,
   and the held one takes it only once resumed. */
res = 'tv.blocked.res.'directory()
call RxResourceCreate res, 'owned'
tid = RxThread('requester', res, 'requested.txt')
call Ready 'requested.txt'
fails = fails + check('suspend a resource request', 'Suspended', RxSuspendThread(tid))
call RxResourceRelease res
call RxNap 300
fails = fails + check('released while held: still held', 0,,
                      stream('requested.txt', 'c', 'query exists') \= '')
fails = fails + check('the held requester did not take it', 'Resource available',,
                      RxResourceRequest(res, 0))
call RxResourceRelease res
fails = fails + check('resume the requester', 'Resumed', RxResumeThread(tid))
fails = fails + check('the requester ends', 1, waitend(tid))
fails = fails + check('it got the resource once resumed', 'Resource available',,
                      linein('requested.txt'))
exit fails > 0

/* Until the sub-procedure started last is about to block. */
Ready: procedure expose tid
  do 2000 until stream(arg(1)'.ready', 'c', 'query exists') \= ''
    call RxNap 10
  end
  call RxNap 100
  return
