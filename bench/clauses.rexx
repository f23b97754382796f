/* 300,000 string clauses (substr, ||, translate) before and after the script starts its
   first thread (RxThread), against a script that starts none and runs the loop twice. Once a
   thread exists, the interpreter's calls to other libraries go through the bracketing stubs
   of the suspend; the lock-free leaf calls of the C library do not. Best of five each. Run
   pinned to one core (taskset) for figures that hold from run to run. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
parse arg only
n = 300000
if only = '' then do
  /* Each case in a process of its own, so the one that starts no thread never has stubs. */
  parse source . . me
  address system 'regina' me 'none'
  address system 'regina' me 'thread'
  exit 0
end
a = Loop(n)
if only = 'thread' then do
  address system 'mkdir -p SUBPROCS && echo "return" > SUBPROCS/NOOP'
  tid = RxThread('noop')
  do 3000 while RxResumeThread(tid) \= 'Invalid thread id'; call RxNap 1; end  /* it ends at once */
end
b = Loop(n)
say left(only, 7) 'before' format(a, 1, 4) 's  after' format(b, 1, 4) 's  after/before' format(b / a, 1, 3)
exit 0

Loop: procedure
  parse arg n
  best = 1e9
  do 5
    s = 'the quick brown fox jumps over the lazy dog'
    call time 'R'
    do i = 1 to n
      t = substr(s, 5, 10) || translate(substr(s, 1, 9))
    end
    best = min(best, time('E'))
  end
  return best
