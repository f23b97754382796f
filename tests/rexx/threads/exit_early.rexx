/* The main program ends while sub-procedures are still starting and running: the process
   must end cleanly, without touching what the library's exit has already freed. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
address system 'rm -rf SUBPROCS; mkdir -p SUBPROCS'
call makesub 'QUICK', 'return 0'
call makesub 'BUSY', 'do forever; x = RxGetEXEName(); end'
do 20
  call RxThread 'quick'
  call RxThread 'busy'
end
say 'ok    ended with sub-procedures still starting'
exit 0
