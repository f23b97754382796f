/* attempt(expression): evaluates a call of a package function; answers 'ok', or the REXX
   error number the call raised (40 for an incorrect call). The expression is evaluated
   here, so it may name only literals. */
parse arg expr
signal on syntax name failed
interpret 'r =' expr
return 'ok'
failed:
return rc
