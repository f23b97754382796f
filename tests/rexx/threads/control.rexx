/* Suspend, resume and kill of live sub-procedures, and the answers for ids that name no
   thread that may be acted on. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0
address system 'rm -rf SUBPROCS *.out *.txt; mkdir -p SUBPROCS'
/* LOOPER appends a line to its file again and again; NAPPER naps for 100 s. */
call makesub 'LOOPER', "parse arg f", "do n = 1; call lineout f, n; call lineout f; end"
call makesub 'NAPPER', "parse arg f", "call lineout f, 'napping'; call lineout f",,
  "call RxNap 100000", "call lineout f, 'woke'; call lineout f"
call makesub 'HOLDER', "a = RxSuspendThread(1); call RxNap 300; b = RxResumeThread(1)",,
  "call lineout 'holder.out', a '/' b; call lineout 'holder.out'"

tid = RxThread('looper', 'loop.txt')
call WaitFile 'loop.txt'
fails = fails + check('suspend', 'Suspended', RxSuspendThread(tid))
fails = fails + check('suspended: no progress', 0, Growth())
fails = fails + check('suspend again', 'Suspended', RxSuspendThread(tid))
fails = fails + check('one resume of two', 'Resumed', RxResumeThread(tid))
fails = fails + check('still suspended: no progress', 0, Growth())
fails = fails + check('second resume', 'Resumed', RxResumeThread(tid))
fails = fails + check('running again', 1, Growth() > 0)
fails = fails + check('resume of a running thread', 'Thread not previously suspended',,
                      RxResumeThread(tid))
fails = fails + check('kill a loop', 'Killed', RxKillThread(tid))
fails = fails + check('the loop ends', 1, waitend(tid))
fails = fails + check('killed: no progress', 0, Growth())
dead = tid

nap = RxThread('napper', 'nap.txt')
call WaitFile 'nap.txt'
fails = fails + check('kill a nap', 'Killed', RxKillThread(nap))
fails = fails + check('the nap ends at once', 1, waitend(nap))
call lineout 'nap.txt'
fails = fails + check('it never went on', 'napping', strip(linein('nap.txt') linein('nap.txt')))

nap = RxThread('napper', 'nap2.txt')
call WaitFile 'nap2.txt'
fails = fails + check('suspend a nap', 'Suspended', RxSuspendThread(nap))
fails = fails + check('kill it suspended', 'Killed', RxKillThread(nap))
fails = fails + check('a suspended thread ends when killed', 1, waitend(nap))

/* A sub-procedure may hold the main thread for a while. */
call waitend RxThread('holder')
call lineout 'holder.out'
fails = fails + check('a sub-procedure suspends and resumes thread 1', 'Suspended / Resumed',,
                      linein('holder.out'))

/* Ids: 0 and texts without digits are the calling thread, 1 is this (main) thread, a
   finished thread's id and a never-used one name nothing. */
cases = '0:I:I:I abc:I:I:I 1:I:I:B' dead':I:I:I 99999:I:I:I'
do i = 1 to words(cases)
  parse value word(cases, i) with id ':' s ':' r ':' k
  fails = fails + check('RxSuspendThread('id')', Answer(s), RxSuspendThread(id))
  fails = fails + check('RxResumeThread('id')', Answer(r), RxResumeThread(id))
  fails = fails + check('RxKillThread('id')', Answer(k), RxKillThread(id))
end
fails = fails + check('RxSetThreadClass of a finished thread', 'Invalid Thread id',,
                      RxSetThreadClass(dead, 'r'))
fails = fails + check('RxChangeThreadPriority of a finished thread', 'Invalid Thread id',,
                      RxChangeThreadPriority(dead))

bad = 'RxSuspendThread() RxSuspendThread(1,2) RxResumeThread('''') RxKillThread(,)' ,
      'RxKillThread(1,''x'')'
do i = 1 to words(bad)
  fails = fails + check(word(bad, i) 'is error 40', 40, try(word(bad, i)))
end
exit fails > 0

Answer: procedure
  select
    when arg(1) = 'I' then return 'Invalid thread id'
    when arg(1) = 'B' then return 'Thread Busy'
  end

/* How much loop.txt grew in 300 ms. */
Growth: procedure
  a = stream('loop.txt', 'c', 'query size')
  call RxNap 300
  return stream('loop.txt', 'c', 'query size') - a

/* Until the file has its first line: it exists from its open on, before anything is in it. */
WaitFile: procedure
  do 2000 until stream(arg(1), 'c', 'query size') > 0
    call RxNap 10
  end
  return
