/* Priority class and level of a live sub-procedure (run as root here, so Linux allows
   every change; _priority_user.rexx has the refusals). */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0
address system 'rm -rf SUBPROCS; mkdir -p SUBPROCS'
call lineout 'SUBPROCS/IDLER', 'call RxNap 100000'
call lineout 'SUBPROCS/IDLER'
tid = RxThread('idler')

/* Class by its first letter after white space; any other letter keeps the class. */
classes = 'x Idle regular TimeCritical Foreground server r'
do i = 1 to words(classes)
  fails = fails + check('RxSetThreadClass('word(classes, i)')', 'Class set',,
                        RxSetThreadClass(tid, word(classes, i)))
end
fails = fails + check('class after white space', 'Class set', RxSetThreadClass(tid, '  i'))
fails = fails + check('RxSetThreadClass of thread 1', 'Class set', RxSetThreadClass(1, 'r'))

/* Deltas: +31 when absent, -31 for MI..., numbers from -31 to 31, +31 for other words. */
deltas = ' min Minimum +5 -5 7 max top'
fails = fails + check('RxChangeThreadPriority(tid)', 'Priority Changed', RxChangeThreadPriority(tid))
fails = fails + check('with an empty delta', 'Priority Changed', RxChangeThreadPriority(tid, ''))
do i = 1 to words(deltas)
  fails = fails + check('delta' word(deltas, i), 'Priority Changed',,
                        RxChangeThreadPriority(tid, word(deltas, i)))
end
fails = fails + check('delta  -31', 'Priority Changed', RxChangeThreadPriority(tid, ' -31'))
do i = 1 to 3
  d = word('+40 -32 4294967295x', i)
  want = word('Invalid_delta Invalid_delta Priority_Changed', i)  /* the last reads as -1 */
  fails = fails + check('delta' d, translate(want, ' ', '_'), RxChangeThreadPriority(tid, d))
end
fails = fails + check('arguments after the second are ignored', 'Priority Changed',,
                      RxChangeThreadPriority(tid, 'min', 'x'))
fails = fails + check('the calling thread, as 0', 'Priority Changed', RxChangeThreadPriority(0, 0))
fails = fails + check('no such thread', 'Invalid Thread id', RxSetThreadClass(99999, 'r'))

bad.1 = 'RxSetThreadClass('tid')'
bad.2 = "RxSetThreadClass("tid", '')"
bad.3 = "RxSetThreadClass(, 'r')"
bad.4 = 'RxChangeThreadPriority()'
bad.5 = "RxChangeThreadPriority(, 'min')"
do i = 1 to 5
  fails = fails + check(bad.i 'is error 40', 40, try(bad.i))
end
call RxKillThread tid
exit fails > 0
