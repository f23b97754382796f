/* Run by the example host: its table holds WORKER and PRINTER. Argument: the host's path. */
parse arg host
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0
fails = fails + check('the program is the host', host, RxGetEXEName())

p = RxThread('printer', 'p.out', 'one', , 'three')
w = RxThread('Worker', 'w.out', 'a b c')
fails = fails + check('both started', 1, datatype(p, 'W') & datatype(w, 'W') & p \= w)
fails = fails + check('both ended', 1, waitend(p) & waitend(w))
fails = fails + check('PRINTER line 1', 'PRINTER 1: one', linein('p.out'))
fails = fails + check('PRINTER line 2, omitted', 'PRINTER 2: (omitted)', linein('p.out'))
fails = fails + check('PRINTER line 3', 'PRINTER 3: three', linein('p.out'))
fails = fails + check('PRINTER calls the package', 'PRINTER runs in' host, linein('p.out'))
fails = fails + check('WORKER from the table, not the file', 'WORKER counted 3 words',,
                      linein('w.out'))
do i = 1 to 3
  n = word('Report worker.cmd printe', i)
  fails = fails + check('RxThread('n')', 'SubProc not found.', RxThread(n))
end
exit fails > 0
