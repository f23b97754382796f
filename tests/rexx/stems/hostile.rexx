/* Globals with a zero byte in the name (refused: cut there it would be another global) or
   in the value (kept whole), in both forms. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0
t = 'H'random(1, 99999)translate(time('L'), '', ':.')  /* unique to this run */
z = '00'x

call RxSetGlobal t'ab', 'the global AB'
fails = fails + CHECK('set with a zero byte in the name', '', RxSetGlobal(t'ab'z'cd', 'v'))
fails = fails + CHECK('  the global before the zero byte keeps its value', 'the global AB',,
                      RxGetGlobal(t'ab'))
fails = fails + CHECK('read with a zero byte in the name', '', RxGetGlobal(t'ab'z'cd'))
fails = fails + CHECK('read with a zero byte at the end', '', RxGetGlobal(t'ab'z))

v = 'x'z'y'z
fails = fails + CHECK('set answers a value with zero bytes whole', v, RxSetGlobal(t'zv', v))
fails = fails + CHECK('read answers it whole', v, RxGetGlobal(t'zv'))
long = copies('ab'z, 1000)
call RxSetGlobal t'zlong', long
fails = fails + CHECK('a long value with zero bytes read whole', 1, RxGetGlobal(t'zlong') == long)

/* The stem form: values whole; a stem name or a prefix with a zero byte names nothing. */
opt.1 = 'a'z'b'
fails = fails + CHECK('stem form', 'Stem set', RxSetGlobal(t'cfg.', 'opt.'))
fails = fails + CHECK('  its value whole', 'a'z'b', RxGetGlobal(t'cfg.1'))
fails = fails + CHECK('stem name with a zero byte', 'Stem set', RxSetGlobal(t'c'z'.', 'opt.'))
fails = fails + CHECK('  stores nothing under the name before it', '', RxGetGlobal(t'c'))
fails = fails + CHECK('  nor the stem items', '', RxGetGlobal(t'c.1'))
fails = fails + CHECK('prefix with a zero byte', 'Stem set', RxSetGlobal(t'd.', 'opt'z))
fails = fails + CHECK('  matches nothing', '', RxGetGlobal(t'd..1'))

/* Stem names and prefixes with a zero byte name no variables of the part before it. */
drop s.; s.0 = 2; s.1 = 'b'; s.2 = 'a'
call RxSort 's.'z
fails = fails + CHECK('RxSort of a stem with a zero byte sorts nothing', 'b a', s.1 s.2)
call RxStemCopy 's'z, 'c.'
fails = fails + CHECK('RxStemCopy from a prefix with a zero byte copies nothing', 'LIT LIT',,
                      symbol('C..0') symbol('C..1'))
call RxStemCopy 's.', 'd'z'.'
fails = fails + CHECK('RxStemCopy to a prefix with a zero byte sets no D.', 'LIT LIT',,
                      symbol('D.0') symbol('D.1'))
call RxVarDump 'v'z
fails = fails + CHECK('RxVarDump into a stem with a zero byte sets no V', 'LIT LIT',,
                      symbol('V0') symbol('V1.NAME'))
exit fails > 0
