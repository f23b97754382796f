/* Window queries and frame actions on our own windows, with no display. */
fails = 0
h = opendlg()
h2 = opendlg()
call probe
lb = TvProbeChild(h, 101)
spin = TvProbeChild(h, 102)
text = TvProbeChild(h, 103)
ok = TvProbeChild(h, 1)
entry = TvProbeChild(h, 104)

fails = fails + check('a frame is above 2**31, in unsigned decimal', 1, h > 2147483647 & verify(h, '0123456789') = 0)
fails = fails + check('a frame''s text is its title', 'Fruit', RxWindowQueryText(h))
fails = fails + check('a child''s text by id', 'Pick one', RxWindowQueryText(h, 103))
fails = fails + check('the ?HWND form', 'Fruit', RxWindowQueryText('?HWND'd2x(h)))
fails = fails + check('an id with no child', '', RxWindowQueryText(h, 999))
fails = fails + check('a window that is not there', '', RxWindowQueryText(12345))
fails = fails + check('a window without text', '', RxWindowQueryText(lb))
fails = fails + check('two arguments, the second empty', 40, try('RxWindowQueryText('h', "")'))

/* class names of the predefined classes */
cls.1 = h '#1'
cls.2 = lb '#7'
cls.3 = spin '#32'
cls.4 = text '#5'
cls.5 = ok '#3'
cls.6 = entry '#6'
cls.0 = 6
do i = 1 to cls.0
  parse var cls.i win want
  fails = fails + check('class of' win, want, RxQueryClassName(win))
end
fails = fails + check('class of a handle that is no window', 40, try('RxQueryClassName(12345)'))

/* relations: keyword | window | answer (40: an incorrect call) */
rel.1 = 'PARENT|'h'|1'
rel.2 = 'parent|'lb'|'h
rel.3 = '   PARENT|'lb'|'h
rel.4 = 'MYPARENT|'lb'|'h
rel.5 = 'OWN|'lb'|40'
rel.6 = 'BOTTOM|'h'|40'
rel.7 = 'OWNER|'h'|40'
rel.8 = 'TOPMOST|1|'h2
rel.9 = 'NEXTTOP|'h2'|'h
rel.10 = 'PREVTOP|'h'|'h2
rel.11 = 'NEXT|'h2'|'h
rel.12 = 'PREV|'h'|'h2
rel.13 = 'XYZ|'h'|40'
rel.14 = 'PARENT|12345|40'
rel.0 = 14
do i = 1 to rel.0
  parse var rel.i word '|' win '|' want
  got = try('RxQueryWindow('win', "'word'")')
  if got = 0 then got = RxQueryWindow(win, word)
  fails = fails + check('RxQueryWindow' word 'of' win, want, got)
end

/* owner and focus */
fails = fails + check('set an owner', '', RxWindowSetOwner(lb, h2))
fails = fails + check('  read back', h2, RxQueryWindow(lb, 'OWNER'))
call RxWindowSetOwner ok, text
fails = fails + check('  FRAMEOWNER of a window owned by a sibling', text, RxQueryWindow(ok, 'FRAMEOWNER'))
fails = fails + check('an owner for no window', 'Error setting owner', RxWindowSetOwner(12345, h))
fails = fails + check('focus', '', RxWindowSetFocus(entry))
fails = fails + check('focus on no window', 'Error setting focus', RxWindowSetFocus(12345))
fails = fails + check('focus with two arguments', 40, try('RxWindowSetFocus('entry', 'entry')'))

/* frame actions */
act.1 = 'RxMinimize|'h'|'
act.2 = 'RxRestore|'h'|'
act.3 = 'RxMaximize|'h'|'
act.4 = 'RxRestore|'h'|'
act.5 = 'RxMaximize|'lb'|Error trying to maximize'
act.6 = 'RxMinimize|12345|40'
act.7 = 'RxRestore|?HWND'd2x(h)'|'
act.0 = 7
do i = 1 to act.0
  parse var act.i fn '|' win '|' want
  got = try(fn'("'win'")')
  if got = 0 then interpret 'got =' fn'("'win'")'
  fails = fails + check(fn 'of' win, want, got)
end
call TvDialogClose h
call TvDialogClose h2
if fails > 0 then exit 1
say 'all passed'
exit 0
