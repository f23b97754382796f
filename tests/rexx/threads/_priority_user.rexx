/* Run as an unprivileged user: the changes Linux refuses get the old platform's answers. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0
call lineout 'SUBPROCS/IDLER', 'call RxNap 100000'
call lineout 'SUBPROCS/IDLER'
tid = RxThread('idler')
fails = fails + check('a real-time class is refused', 'Invalid class', RxSetThreadClass(tid, 'T'))
fails = fails + check('raising the level is refused', 'Invalid delta', RxChangeThreadPriority(tid))
fails = fails + check('lowering it is allowed', 'Priority Changed', RxChangeThreadPriority(tid, 'min'))
fails = fails + check('and cannot be undone', 'Invalid delta', RxChangeThreadPriority(tid, '+1'))
fails = fails + check('the idle class is allowed', 'Class set', RxSetThreadClass(tid, 'Idle'))
call RxKillThread tid
exit fails > 0
