/* Sub-procedure names that would reach outside SUBPROCS, or name another sub-procedure once
   cut at a zero byte: "SubProc not found." and nothing runs. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0
address system 'rm -rf SUBPROCS ran.* EVIL; mkdir -p SUBPROCS/INNER'
/* Each program notes that it ran. EVIL lies outside the folder, INNER/DEEP below it. */
call put 'EVIL', "call lineout 'ran.evil', 'yes'; call lineout 'ran.evil'"
call put 'SUBPROCS/WORKER', "call lineout 'ran.worker', 'yes'; call lineout 'ran.worker'"
call put 'SUBPROCS/INNER/DEEP', "call lineout 'ran.deep', 'yes'; call lineout 'ran.deep'"
here = directory()
names = '../evil ..\evil ..//evil ../EVIL INNER/../../evil inner/deep INNER\DEEP . ..',
        '/'here'/EVIL \'here'\EVIL'
do i = 1 to words(names)
  fails = fails + check('RxThread('''word(names, i)''')', 'SubProc not found.',,
                        RxThread(word(names, i)))
end
fails = fails + check('RxThread(''worker''||''00''x||''x'')', 'SubProc not found.',,
                      RxThread('worker'||'00'x||'x'))
/* The good name still runs: it shows when the others would have had time to run too. */
call waitend RxThread('worker')
fails = fails + check('WORKER runs', 1, stream('ran.worker', 'c', 'query exists') \= '')
fails = fails + check('nothing else ran', '', strip(stream('ran.evil', 'c', 'query exists'),
                      stream('ran.deep', 'c', 'query exists')))
exit fails > 0

put: procedure
  parse arg file, line
  call lineout file, line
  call lineout file
  return
