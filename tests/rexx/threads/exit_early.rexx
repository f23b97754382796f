/* The main program ends while sub-procedures are still starting and running: the process
   must end cleanly, without touching what the library's exit has already freed. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
address system 'rm -rf SUBPROCS; mkdir -p SUBPROCS'
call makesub 'QUICK', 'return 0'
call makesub 'BUSY', 'do forever; x = RxGetEXEName(); end'
/* Every start must have been taken (a thread id), or the test would end with nothing
   running and prove nothing; the process's clean end is its exit status. */
started = 0
do 20
  if datatype(RxThread('quick'), 'W') then started = started + 1
  if datatype(RxThread('busy'), 'W') then started = started + 1
end
fails = check('sub-procedures started before the end', 40, started)
exit fails > 0
