/* Sub-procedures from the SUBPROCS folder: their arguments, package calls from inside
   them, the names they are found by, missing files, and incorrect calls. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0
address system 'rm -rf SUBPROCS *.out *.txt; mkdir -p SUBPROCS/ADIR'

call makesub 'WORKER',,
  "call lineout 'worker.out', arg() arg(1,'E') arg(2,'E') arg(3,'E') arg(1) arg(3)",,
  "call lineout 'worker.out', RxNap(1)'|'RxGetEXEName()'|'RxThread('nosuch')'|'Tolvane('x')",,
  "call lineout 'worker.out'"
call makesub 'ZEROS',,
  "call lineout 'zeros.out', arg() c2x(arg(1)) length(arg(1)) arg(2,'E') length(arg(2))",,
  "call lineout 'zeros.out'",,
  "return copies('x', 10000)  /* a result too long for the thread's own buffer */"
call makesub 'WORKER.CMD', "call lineout 'cmd.out', 'ran'; call lineout 'cmd.out'"
long = copies('L', 250)  /* longer than the old 256-byte file-name buffer allowed */
call makesub long, "call lineout 'long.out', 'ran'; call lineout 'long.out'"
call makesub 'BROKEN', "if then else"

/* The form of the call that the old platform's programs use. */
tid = RxThread('worker', 'a', , 'c')
fails = fails + check('the answer is a thread id', 1, datatype(tid, 'W') & tid >= 2)
fails = fails + check('worker ended', 1, waitend(tid))
fails = fails + check('three arguments, the second omitted', '3 1 0 1 a c', linein('worker.out'))
fails = fails + check('package functions work inside', '|'RxGetEXEName()'|SubProc not found.|1.9',,
                      linein('worker.out'))

tid = RxThread('Zeros', 'a'||'00'x||'b', '')
call waitend tid
fails = fails + check('zero bytes arrive whole; an empty text is no omitted one',,
                      '2 610062 3 1 0', linein('zeros.out'))

/* Names: upper-cased, used whole; no length limit of ours. */
names = 'worker.cmd:cmd.out' long':long.out'
do i = 1 to words(names)
  parse value word(names, i) with name ':' out
  tid = RxThread(name)
  call waitend tid
  fails = fails + check('RxThread('left(name, 12)') runs its file', 'ran', linein(out))
end
missing = 'nosuch adir' copies('x', 300)
do i = 1 to words(missing)
  fails = fails + check('RxThread('left(word(missing, i), 12)') is not found',,
                        'SubProc not found.', RxThread(word(missing, i)))
end

/* Two live sub-procedures have different ids; a broken one just ends. */
a = RxThread('broken')
b = RxThread('broken')
fails = fails + check('ids differ', 1, a \= b)
fails = fails + check('a broken sub-procedure ends', 1, waitend(a) & waitend(b))

bad.1 = 'RxThread()'
bad.2 = "RxThread('')"
bad.3 = "RxThread(, 'x')"
do i = 1 to 3
  fails = fails + check(bad.i 'is error 40', 40, try(bad.i))
end
exit fails > 0
