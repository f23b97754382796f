/* try(expression): 0 when the expression evaluates, else the number of the error it
   raised (40 for an incorrect call). The expression sees no variables of the caller. */
parse arg expr
signal on syntax name caught
interpret 'x =' expr
return 0
caught:
return rc
