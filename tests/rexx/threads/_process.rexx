/* RxKillProcess of a child, a zombie and a REXX program, and of ids that must never
   reach Linux's kill as 0 or -1. Arguments: the three process ids. */
parse arg child zombie asked
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0

fails = fails + check('kill a child', 'Killed', RxKillProcess(child))
fails = fails + check('it ends', 1, Gone(child))
fails = fails + check('an ended process', 'Invalid process id', RxKillProcess(child))
fails = fails + check('a zombie', 'Zombie process', RxKillProcess(zombie))
fails = fails + check('ask a REXX program to end', 'Killed', RxKillProcess(asked))
/* The file is there from its open on, its line only once the handler has closed it. */
do 500 until stream('cleaned', 'c', 'query size') >= 4; call RxNap 10; end
fails = fails + check('its HALT handler ran', 'yes', linein('cleaned'))

/* None of these is a process id; each would be a group or every process as a pid_t. */
ids = '0 abc -1 4294967295 -5 4294967296 2147483648 4000000'
do i = 1 to words(ids)
  fails = fails + check('RxKillProcess('word(ids, i)')', 'Invalid process id',,
                        RxKillProcess(word(ids, i)))
end
fails = fails + check('RxKillProcess(''  -1'')', 'Invalid process id', RxKillProcess('  -1'))

bad.1 = 'RxKillProcess()'
bad.2 = "RxKillProcess('')"
bad.3 = 'RxKillProcess(1, 2)'
do i = 1 to 3
  fails = fails + check(bad.i 'is error 40', 40, try(bad.i))
end
exit fails > 0

/* 1 once the process has ended and its parent (the test's shell) has reaped it. */
Gone: procedure
  parse arg pid
  do 2000
    if stream('/proc/'pid'/stat', 'c', 'query exists') = '' then return 1
    call RxNap 10
  end
  return 0
