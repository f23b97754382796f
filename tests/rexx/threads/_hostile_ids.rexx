/* Ids that are not exactly a process or thread id: each must answer the invalid-id message
   and act on nothing, though read loosely (modulo 2^32, up to the first non-digit, in
   REXX's exponent form) it would name a sentinel process, pid 1 or a live thread.
   The shell that runs this is pid 1 of a PID namespace of its own. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0

/* --- processes --- */
/* Each text is formed from the id p of a fresh sentinel process, which must outlive it. */
e.0 = 0
call add "numeric digits 20; txt = p + 4294967296"   /* p modulo 2^32 */
call add "numeric digits 20; txt = p + 3 * 4294967296"
call add "txt = p + 4294967296"                      /* the same at numeric digits 9: 4.29...E+9 */
call add "txt = p'.5'"
call add "txt = p'.0'"
call add "txt = p'xyz'"
call add "txt = p' x'"
call add "txt = p'E0'"
call add "txt = '+'p"
call add "txt = '-'p"
call add "txt = p'-'"
call add "txt = p || '00'x"
call add "txt = 'x'p"
do i = 1 to e.0
  p = Sentinel()
  interpret e.i
  numeric digits
  fails = fails + check('RxKillProcess('''txt''')', 'Invalid process id', RxKillProcess(txt))
  fails = fails + check('  and the process it would name lives on', 1, Alive(p))
  address system 'kill' p
end
/* Ids that wrap to pid 1 (this test's init) or another low id, and other texts that are
   no process id. The shell that runs this notes a signal to pid 1. */
ids = '4294967297 8589934593 4.29499145E+9 1E0 0x1 2147483648 99999999999999999999 0 000 abc'
do i = 1 to words(ids)
  fails = fails + check('RxKillProcess('word(ids, i)')', 'Invalid process id',,
                        RxKillProcess(word(ids, i)))
end
fails = fails + check('RxKillProcess(''1 1'')', 'Invalid process id', RxKillProcess('1 1'))
fails = fails + check('RxKillProcess('' '')', 'Invalid process id', RxKillProcess(' '))
/* Blanks around the digits are allowed. */
p = Sentinel()
fails = fails + check('RxKillProcess('' 'p' '')', 'Killed', RxKillProcess(' 'p' '))
fails = fails + check('  and it ends', 0, Alive(p))

/* --- threads --- */
address system 'mkdir -p SUBPROCS'
call makesub 'SLEEPER', 'call RxNap 100000'
tid = RxThread('sleeper')
t.0 = 0
numeric digits 20
call addt tid + 4294967296
call addt tid + 2 * 4294967296
numeric digits
call addt tid + 4294967296        /* exponent form */
call addt tid'abc'
call addt tid'.0'
call addt tid'E0'
call addt '+'tid
call addt '-'tid
call addt tid || '00'x
call addt 'x'tid
do i = 1 to t.0
  fails = fails + check('RxSuspendThread('''t.i''')', 'Invalid thread id', RxSuspendThread(t.i))
  fails = fails + check('RxResumeThread('''t.i''')', 'Invalid thread id', RxResumeThread(t.i))
  fails = fails + check('RxKillThread('''t.i''')', 'Invalid thread id', RxKillThread(t.i))
  fails = fails + check('RxSetThreadClass('''t.i''', ''I'')', 'Invalid Thread id',,
                        RxSetThreadClass(t.i, 'I'))
  fails = fails + check('RxChangeThreadPriority('''t.i''', -5)', 'Invalid Thread id',,
                        RxChangeThreadPriority(t.i, -5))
end
/* None of them reached the thread: it still runs, and is not suspended. */
fails = fails + check('the thread was not suspended', 'Thread not previously suspended',,
                      RxResumeThread(tid))
/* Texts without digits keep their old reading, 0: the calling thread where 0 means it. */
fails = fails + check('RxSuspendThread(''abc'')', 'Invalid thread id', RxSuspendThread('abc'))
fails = fails + check('RxSetThreadClass(''abc'', ''r'')', 'Class set', RxSetThreadClass('abc', 'r'))
fails = fails + check('RxChangeThreadPriority(''-'', 0)', 'Priority Changed',,
                      RxChangeThreadPriority('-', 0))
/* Blanks around the digits are allowed. */
fails = fails + check('RxSuspendThread('' 'tid' '')', 'Suspended', RxSuspendThread(' 'tid' '))
fails = fails + check('RxResumeThread('''tid'  '')', 'Resumed', RxResumeThread(tid'  '))
fails = fails + check('RxKillThread('' 'tid''')', 'Killed', RxKillThread(' 'tid))
fails = fails + check('the thread ends', 1, waitend(tid))
exit fails > 0

add: e.0 = e.0 + 1; n = e.0; e.n = arg(1); return
addt: t.0 = t.0 + 1; n = t.0; t.n = arg(1); return

/* A new process that sleeps, a child of pid 1 once its shell has gone. */
Sentinel: procedure
  address system 'rm -f sentinel.pid; sleep 300 </dev/null >/dev/null 2>&1 & echo $! > sentinel.pid'
  p = linein('sentinel.pid'); call stream 'sentinel.pid', 'c', 'close'
  return p

/* 1 while process p runs (neither ended nor a zombie), looked at for a while after a signal. */
Alive: procedure
  parse arg p
  do 50
    f = '/proc/'p'/stat'
    if stream(f, 'c', 'query exists') = '' then return 0
    parse value linein(f) with ')' state .
    call stream f, 'c', 'close'
    if state = 'Z' then return 0
    call RxNap 2
  end
  return 1
