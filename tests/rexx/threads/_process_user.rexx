/* Run as nobody: another user's process may not be ended. */
parse arg pid
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
exit check('a process of another user', 'Not a descendant process', RxKillProcess(pid))
