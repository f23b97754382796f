/* Run by nodisplay.sh with no display: the switch list holds the frames of this process, and
   the clipboard is the user's own. */
fails = 0
h1 = opendlg()
h2 = TvDialogOpen(value('TV_SOURCE', , 'ENVIRONMENT')'/tests/rexx/controls/fruit.dlg')
call RxWindowSetOwner h2, h1
me = xsh('ps -o ppid= -p $PPID') + 0

call RxQuerySwitchList 'sw.'
fails = fails + check('two frames listed', 2, sw.0)
got = ''
do i = 1 to sw.0; got = got sw.i'/'sw.i.hwnd'/'sw.i.pid; end
fails = fails + check('titles, handles (unsigned, above 2**31) and our process id', ,
                      ' Fruit/'h2'/'me 'Fruit/'h1'/'me, got)
fails = fails + check('switch list: no argument', 40, try('RxQuerySwitchList()'))
fails = fails + check('switch list: two arguments', 40, try('RxQuerySwitchList("a.", "b.")'))
fails = fails + check('a handle below 2**31 names nothing without a display', 40, try('RxQueryClassName(4194307)'))
call RxMinimize h1
fails = fails + check('switch to a minimized frame by a part of its title', '', RxSwitchTo('rui'))
fails = fails + check('  it is restored: maximizing works from there', '', RxMaximize(h1))
fails = fails + check('switch to a title that is not there', 'Switch Entry not found', RxSwitchTo('Vegetables'))
fails = fails + check('switch: no argument', 40, try('RxSwitchTo()'))
fails = fails + check('switch: an empty argument', 40, try('RxSwitchTo("")'))
call TvDialogClose h2
call RxQuerySwitchList 'sw.'
fails = fails + check('a closed frame leaves the list', '1' h1, sw.0 sw.1.hwnd)

/* the clipboard: before anything was set there is no text */
fails = fails + check('an empty clipboard', '', RxQueryClipboardText())
fails = fails + check('append to an empty clipboard answers the empty text', '', RxAppendClipboardText('only'))
fails = fails + check('  and leaves exactly the argument', 'only', RxQueryClipboardText())
/* operation | argument | answer | clipboard after */
t.1 = 'set|a|Clipboard Set|a'
t.2 = 'set|X|Clipboard Set|X'
t.3 = 'append|A|X|XA'
t.4 = 'append|B|XA|XAB'
t.5 = 'set|'copies('z', 4096)'|Clipboard Set|'copies('z', 4096)
t.6 = 'set|ab'||'00'x||'cd|Clipboard Set|ab'
t.7 = 'append|'||'00'x||'ef|ab|ab'
t.8 = 'set|'||'e4b8ad'x||'|Clipboard Set|'||'e4b8ad'x
t.0 = 8
do i = 1 to t.0
  parse var t.i op '|' text '|' want '|' after
  if op = 'set' then got = RxSetClipboardText(text)
  else got = RxAppendClipboardText(text)
  fails = fails + check(op left(text, 12), want, got)
  fails = fails + check('  the clipboard holds', after, RxQueryClipboardText('ignored', 'arguments'))
end
fails = fails + check('set: no argument', 40, try('RxSetClipboardText()'))
fails = fails + check('set: an empty argument', 40, try('RxSetClipboardText("")'))
fails = fails + check('set: two arguments', 40, try('RxSetClipboardText("a", "b")'))
fails = fails + check('append: no argument', 40, try('RxAppendClipboardText()'))
fails = fails + check('  a failed call changed nothing', 'e4b8ad'x, RxQueryClipboardText())
call RxSetClipboardText 'left behind'
call TvDialogClose h1
exit fails > 0

xsh: procedure
parse arg cmd
/* Shell tools run without the sanitizer runtime that the sanitizer build preloads into regina */
address system 'unset LD_PRELOAD;' cmd with output stem out.
if out.0 > 0 then return out.1
return ''
