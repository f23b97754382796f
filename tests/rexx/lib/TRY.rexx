/* try(expression): evaluates the expression and returns 0, or the number of the syntax
   error it raised (40 for an incorrect call of an external function). */
parse arg expr
signal on syntax name caught
interpret 'x =' expr
return 0
caught:
return rc
