/* A short tour of Tolvanes: load the package and use what it offers. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
say 'Tolvanes version' Tolvane('LOAD')

/* Every function the package offers, and whether this build has it yet. */
names = 'RxBootDrive RxRead RxWrite RxVolumeLabel RxSort RxVarDump RxStemCopy' ,
  'RxLineCount RxSetGlobal RxGetGlobal RxThread RxNap RxEventCreate RxResourceCreate' ,
  'RxFileExists RxSearchPath RxMatchWildCard'
have = ''
do i = 1 to words(names)
  if rxfuncquery(word(names, i)) = 0 then have = have word(names, i)
end
say 'Functions registered so far:' words(have) '(of the samples:' strip(have)')'

/* Sub-procedure threads: RxThread runs SUBPROCS/TICKER (beside this script) on a thread
   of its own and answers at once with the thread's id, which the thread functions take. */
parse source . . tour
here = directory()
call directory left(tour, lastpos('/', tour) - 1)
tid = RxThread('ticker', 3)
say 'TICKER runs in the background on thread' tid
call RxNap 200
say 'Suspend it:' RxSuspendThread(tid)', and it waits;' RxResumeThread(tid) 'again.'
do while RxResumeThread(tid) \= 'Invalid thread id'   /* its id lapses when it ends */
  call RxNap 50
end
say 'TICKER has ended. A second one, killed while it naps:'
tid = RxThread('ticker', 100)
call RxNap 200
say '  RxKillThread:' RxKillThread(tid)
do while RxResumeThread(tid) \= 'Invalid thread id'
  call RxNap 50
end
call directory here
say 'This program is' RxGetEXEName()

call Tolvane 'DROP'
say 'Dropped again; RxFuncQuery of the loader now answers' rxfuncquery('Tolvane')
