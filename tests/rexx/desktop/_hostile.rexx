/* Run by hostile.sh on a display: the switch list right after a dialog opens ('open'), and
   ('main', with xlogo and xclock running) other programs' windows given to functions of our
   controls, a window that takes no focus switched to, a window manager that carries out
   nothing, the clipboard offering only an image, the clipboard's holder stopped. */
parse arg step
fails = 0
h = opendlg()
if step = 'open' then do
  /* at once, before the window manager may have listed the window */
  call RxQuerySwitchList 's.'
  found = 0
  do i = 1 to s.0; if s.i == 'Fruit' & s.i.HWND = h then found = 1; end
  fails = fails + check('the dialog is in the switch list as soon as it opened', 1, found)
  fails = fails + check('  and switched to', '', RxSwitchTo('fruit'))
  call TvDialogClose h
  exit fails > 0
end
logo = env('LOGO') + 0; clock = env('CLOCK') + 0

/* another program's window given to a function of our controls: the call | its answer */
acc.0 = 1; acc.1.key = 'F7'; acc.1.id = 77
bad.1 = 'RxAddItemAtIndex('logo', "", 1, "x")'
bad.2 = 'RxMorphButtonToIcon('logo', "", 5)'
bad.3 = 'RxSetAccelTable('logo', "acc.")'
bad.4 = 'RxDrawBitmap('logo', "", "tvdemo", 1)'
bad.5 = 'RxGetListBoxCount('logo')'
bad.0 = 5
do i = 1 to bad.0
  fails = fails + check(bad.i 'on xlogo', 40, try(bad.i))
end

/* xclock takes no focus: it is raised and counts as switched to. The dialog is brought to
   the front first, so the window manager is done with it and the clock lies below it. */
fails = fails + check('switch to the dialog', '', RxSwitchTo('fruit'))
fails = fails + check('  it is the topmost window', xsh('xdotool search --onlyvisible --name "^Fruit$" | head -1'), topmost())
fails = fails + check('switch to a window that takes no focus', '', RxSwitchTo('clockxy'))
fails = fails + check('  it is now the topmost window', clock, topmost())

/* the clipboard holds only an image: no text */
call xsh 'xclip -selection clipboard -t image/png -i image.png >/dev/null 2>&1 &'
do 1200 until pos('image/png', xsh('xclip -o -selection clipboard -t TARGETS 2>/dev/null | tr "\n" " "')) > 0
  call RxNap 50
end
fails = fails + check('only an image on the clipboard: no text', '', RxQueryClipboardText())

/* the program holding the clipboard does not answer: the append fails and loses nothing */
fails = fails + check('set a text', 'Clipboard Set', RxSetClipboardText('X'))
holder = xsh('pgrep -f tolvanes-clipholder | head -1')
call xsh 'kill -STOP' holder
fails = fails + check('append while the holder is stopped', 'Error opening the clipboard', RxAppendClipboardText('A'))
call xsh 'kill -CONT' holder
fails = fails + check('  the text is as it was', 'X', RxQueryClipboardText())

/* the window manager carries out nothing (stopped): the switch is not answered as done */
wm = xsh('pgrep -x openbox | head -1')
call xsh 'kill -STOP' wm
fails = fails + check('switch while the window manager is stopped', 'Error switching to the program', RxSwitchTo('xlogo'))
call xsh 'kill -CONT' wm
call TvDialogClose h
exit fails > 0

env: return value(arg(1), , 'ENVIRONMENT')

/* topmost(): the X id of the topmost client, by the window manager's stacking list */
topmost: procedure
list = xsh('xprop -root -notype _NET_CLIENT_LIST_STACKING')
last = word(translate(list, ' ', ','), words(translate(list, ' ', ',')))
if left(last, 2) \== '0x' then return ''
return x2d(substr(last, 3))

xsh: procedure
parse arg cmd
address system 'unset LD_PRELOAD;' cmd with output stem out.
if out.0 > 0 then return out.1
return ''
