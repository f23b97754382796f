/* A child process of the multi-process tests: runs the clauses given as its argument with
   the package loaded. */
parse arg clauses
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
interpret clauses
exit 0
