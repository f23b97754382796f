/* Globals in one process: the single and stem forms, names, lengths, argument errors. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0
t = 'G'random(1, 99999)translate(time('L'), '', ':.')  /* unique to this run */

fails = fails + CHECK('set answers the value', '12', RxSetGlobal(t'Total', 12))
fails = fails + CHECK('read trimmed, any case', '12', RxGetGlobal(' 't'TOTAL '))
fails = fails + CHECK('never set', '', RxGetGlobal(t'never'))
fails = fails + CHECK('set empty', '', RxSetGlobal(t'x', ''))
fails = fails + CHECK('read empty', '', RxGetGlobal(t'x'))
fails = fails + CHECK('blank inside the name', 'a', RxSetGlobal(t'my count', 'a'))
fails = fails + CHECK('blank inside kept', '', RxGetGlobal(t'mycount'))
fails = fails + CHECK('blank inside read', 'a', RxGetGlobal(t'MY COUNT'))
call RxSetGlobal t'Total', 'ab'
fails = fails + CHECK('overwritten by shorter', 'ab', RxGetGlobal(t'total'))
big = copies('0123456789', 50000)
fails = fails + CHECK('500000 bytes set', 1, RxSetGlobal(t'big', big) == big)
fails = fails + CHECK('500000 bytes read whole', 1, RxGetGlobal(t'BIG') == big)
fails = fails + CHECK('then short', 'short', RxSetGlobal(t'big', 'short'))
fails = fails + CHECK('short read', 'short', RxGetGlobal(t'big'))
fails = fails + CHECK('blank name set', '', RxSetGlobal('   ', 'v'))
fails = fails + CHECK('blank name read', '', RxGetGlobal('   '))

/* The stem form. */
opt.0 = 2; opt.1 = 'one'; opt.color = 'red'; opt.1.x = 'deep'
fails = fails + CHECK('stem form', 'Stem set', RxSetGlobal(t'cfg.', 'opt.'))
fails = fails + CHECK('stem item 0', '2', RxGetGlobal(t'CFG.0'))
fails = fails + CHECK('stem item 1', 'one', RxGetGlobal(t'cfg.1'))
fails = fails + CHECK('stem tail', 'red', RxGetGlobal(t'cfg.color'))
fails = fails + CHECK('stem deeper tail', 'deep', RxGetGlobal(t'cfg.1.X'))
fails = fails + CHECK('nothing matches', 'Stem set', RxSetGlobal(t'none.', 'nosuchprefix.'))
abc = 'x'; abd = 'y'
fails = fails + CHECK('prefix without period', 'Stem set', RxSetGlobal(t'p.', ' ab '))
fails = fails + CHECK('prefix rest C', 'x', RxGetGlobal(t'p.C'))
fails = fails + CHECK('prefix rest D', 'y', RxGetGlobal(t'p.d'))

/* Incorrect calls. */
fails = fails + CHECK('set, one argument', 40, TRY('RxSetGlobal("x")'))
fails = fails + CHECK('set, three arguments', 40, TRY('RxSetGlobal("x", 1, 2)'))
fails = fails + CHECK('set, empty name', 40, TRY('RxSetGlobal("", 1)'))
fails = fails + CHECK('get, no argument', 40, TRY('RxGetGlobal()'))
fails = fails + CHECK('get, two arguments', 40, TRY('RxGetGlobal("a", "b")'))
fails = fails + CHECK('get, empty name', 40, TRY('RxGetGlobal("")'))
exit fails > 0
