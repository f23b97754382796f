/* Run by desktop.sh with an X server, a window manager, xlogo and xeyes running: every
   function of the window queries, the switch list and the clipboard on other programs'
   windows and on our own dialog. */
fails = 0
logo = env('LOGO') + 0; eyes = env('EYES') + 0; root = x2d(substr(env('ROOT'), 3)); eyespid = env('EYES_PID')
h = opendlg()
call probe
call RxFuncAdd 'TvProbeRect', 'TolvanesProbe', 'TvProbeRect'
me = xsh('ps -o ppid= -p $PPID') + 0  /* the shell's parent is the one regina started */

/* queries on another program's window */
fails = fails + check('text of xlogo', 'xlogo', RxWindowQueryText(logo))
fails = fails + check('text of xlogo in the ?HWND form', 'xlogo', RxWindowQueryText('w ?HWND'd2x(logo)))
fails = fails + check('class: the class part of WM_CLASS', 'XLogo', RxQueryClassName(logo))
fails = fails + check('parent of a top-level window is the desktop', 1, RxQueryWindow(logo, 'parent'))
fails = fails + check('no owner yet', 40, try('RxQueryWindow('logo', "OWNER")'))
fails = fails + check('a child id: other programs have none', '', RxWindowQueryText(logo, 1))
fails = fails + check('set the owner', '', RxWindowSetOwner(logo, eyes))
fails = fails + check('  WM_TRANSIENT_FOR seen from outside', eyes, ,
                      x2d(substr(word(xsh('xprop -id' logo 'WM_TRANSIENT_FOR'), 5), 3)))
fails = fails + check('  owner read back', eyes, RxQueryWindow(logo, 'OWNER'))
fails = fails + check('  frame owner: the owner, a sibling', eyes, RxQueryWindow(logo, 'FRAMEOWNER'))
fails = fails + check('our dialog as the owner of another program''s window', '', RxWindowSetOwner(eyes, h))
fails = fails + check('  its X window named', 1, xsh('xprop -id' eyes 'WM_TRANSIENT_FOR') \= '')
fails = fails + check('  read back as our own handle', h, RxQueryWindow(eyes, 'OWNER'))
fails = fails + check('next main window: another one', 1, RxQueryWindow(logo, 'NEXTTOP') \= logo)
fails = fails + check('previous main window: another one', 1, RxQueryWindow(logo, 'PREVTOP') \= logo)
fails = fails + check('a sibling above or below in stacking order', 1, ,
                      try('RxQueryWindow('logo', "NEXT")') = 0 | try('RxQueryWindow('logo', "PREV")') = 0)
child = RxQueryWindow(logo, 'TOP')
fails = fails + check('the parent of its first child', logo, RxQueryWindow(child, 'PARENT'))
fails = fails + check('a child window has no class of its own', 'Error trying to query class name', RxQueryClassName(child))

/* frame actions through the window manager, checked in the properties it keeps */
fails = fails + check('minimize', '', RxMinimize(logo))
fails = fails + check('  iconic', 'Iconic', word(xsh('xprop -id' logo 'WM_STATE | grep "window state"'), 3))
fails = fails + check('restore', '', RxRestore(logo))
fails = fails + check('  normal', 'Normal', word(xsh('xprop -id' logo 'WM_STATE | grep "window state"'), 3))
fails = fails + check('maximize', '', RxMaximize(logo))
fails = fails + check('  maximized', 1, pos('MAXIMIZED_HORZ', xsh('xprop -id' logo '_NET_WM_STATE')) > 0)
fails = fails + check('restore from maximized', '', RxRestore(logo))
fails = fails + check('  not maximized', 0, pos('MAXIMIZED', xsh('xprop -id' logo '_NET_WM_STATE')) > 0)
fails = fails + check('minimize what no window manager manages (the root)', 'Error trying to minimize', RxMinimize(root))
fails = fails + check('maximize the root', 'Error trying to maximize', RxMaximize(root))
fails = fails + check('icon on another program''s window', '', RxSetIcon(logo, 'tvdemo', 1))
fails = fails + check('  _NET_WM_ICON set', 1, pos('Icon', xsh('xprop -id' logo '_NET_WM_ICON | head -1')) > 0)

/* untrusted titles and classes: long, any bytes, malformed properties */
long = copies('t', 100000)
call xsh 'xprop -id' eyes '-f _NET_WM_NAME 8u -set _NET_WM_NAME' long
fails = fails + check('a title of 100000 characters, whole', 100000, length(RxWindowQueryText(eyes)))
call xsh 'xprop -id' eyes '-f _NET_WM_NAME 32c -set _NET_WM_NAME 7'
call xsh 'xprop -id' eyes '-f WM_NAME 8s -set WM_NAME plain'
fails = fails + check('a malformed _NET_WM_NAME falls back to WM_NAME', 'plain', RxWindowQueryText(eyes))
call xsh 'xprop -id' eyes '-f WM_CLASS 8s -set WM_CLASS onlyone'
fails = fails + check('WM_CLASS without its zero: the class alone', 'onlyone', RxQueryClassName(eyes))
call xsh 'xprop -id' eyes '-f WM_CLASS 32c -set WM_CLASS 5'
fails = fails + check('WM_CLASS of the wrong format', 'Error trying to query class name', RxQueryClassName(eyes))
call xsh 'xprop -id' eyes '-f _NET_WM_NAME 8u -set _NET_WM_NAME eyes'

/* the switch list: other programs by their X windows, our dialog by its own handle */
call RxQuerySwitchList 'sw.'
found = 0; ours = 0
do i = 1 to sw.0
  if sw.i.hwnd = logo & sw.i == 'xlogo' & sw.i.pid = 0 then found = found + 1
  if sw.i.hwnd = eyes & sw.i == 'eyes' & sw.i.pid = eyespid then found = found + 1
  if sw.i.hwnd = h & sw.i == 'Fruit' & sw.i.pid = me then ours = 1
end
fails = fails + check('switch list: xlogo (no PID given: 0) and xeyes with its PID', 2, found)
if \ours then do i = 1 to sw.0; say '       ' sw.i sw.i.hwnd sw.i.pid '(we are' h me')'; end
fails = fails + check('switch list: our dialog with its handle and our PID', 1, ours)
fails = fails + check('switch list: entries from the window manager''s list', words(xsh('xprop -root _NET_CLIENT_LIST | tr -d ,')) - 4, sw.0)
call RxMinimize logo
fails = fails + check('switch to xlogo by a part of its title, any case', '', RxSwitchTo('LOG'))
fails = fails + check('  active and restored', logo 'Normal', xsh('xdotool getactivewindow') ,
                      word(xsh('xprop -id' logo 'WM_STATE | grep "window state"'), 3))
fails = fails + check('switch to our dialog', '', RxSwitchTo('fru'))
fails = fails + check('  its X window active', xsh('xdotool search --name "^Fruit$" | head -1'), xsh('xdotool getactivewindow'))
fails = fails + check('focus to xlogo', '', RxWindowSetFocus(logo))
fails = fails + check('  the active window', logo, xsh('xdotool getactivewindow'))
fails = fails + check('no title holds the text', 'Switch Entry not found', RxSwitchTo('no such title'))

/* the clipboard, as other programs see it */
fails = fails + check('set', 'Clipboard Set', RxSetClipboardText('from rexx'))
fails = fails + check('  xclip reads it', 'from rexx', xsh('xclip -o -selection clipboard'))
fails = fails + check('  and as STRING', 'from rexx', xsh('xclip -o -selection clipboard -t STRING'))
call xsh 'printf "from xclip" | xclip -selection clipboard -i >/dev/null 2>&1'
call xclipowns 'from xclip'
fails = fails + check('read what another program set', 'from xclip', RxQueryClipboardText('ignored', 'args'))
call xsh 'head -c 300000 /dev/zero | tr "\0" x | xclip -selection clipboard -i >/dev/null 2>&1'
call xclipowns copies('x', 300000)
fails = fails + check('a large text from another program (in pieces)', 300000, length(RxQueryClipboardText()))
big = copies('0123456789', 50000)
fails = fails + check('set a large text', 'Clipboard Set', RxSetClipboardText(big))
fails = fails + check('  xclip reads it whole (in pieces)', 500000, xsh('xclip -o -selection clipboard | wc -c'))
fails = fails + check('  and we read it back whole from our holder (in pieces)', big, RxQueryClipboardText())
fails = fails + check('a zero byte ends the text', 'Clipboard Set', RxSetClipboardText('ab'||'00'x||'cd'))
fails = fails + check('  read back', 'ab', RxQueryClipboardText())
call RxSetClipboardText 'X'
fails = fails + check('append A to X answers X', 'X', RxAppendClipboardText('A'))
fails = fails + check('append B answers XA', 'XA', RxAppendClipboardText('B'))
fails = fails + check('  the clipboard holds XAB', 'XAB', xsh('xclip -o -selection clipboard'))
call RxSetClipboardText 'left behind'

/* our own dialog on the display: its states, icon, owner and class as others see them */
dx = xsh('timeout 240 xdotool search --sync --name "^Fruit$" | head -1')
fails = fails + check('minimize our dialog', '', RxMinimize(h))
fails = fails + check('  iconic on the display', 1, waitprop(dx, 'WM_STATE', 'Iconic'))
fails = fails + check('restore it', '', RxRestore(h))
fails = fails + check('  normal again', 1, waitprop(dx, 'WM_STATE', 'Normal'))
fails = fails + check('maximize it', '', RxMaximize(h))
fails = fails + check('  maximized by the window manager', 1, waitprop(dx, '_NET_WM_STATE', 'MAXIMIZED_HORZ'))
call RxRestore h
fails = fails + check('  restored', 1, waitprop(dx, '_NET_WM_STATE', '_NET_WM_STATE(ATOM) ='))
call xsh 'xdotool windowminimize --sync' dx
call RxNap 200
fails = fails + check('minimized by the user, restored by the script', '', RxRestore(h))
fails = fails + check('  normal again', 1, waitprop(dx, 'WM_STATE', 'Normal'))
/* The X window is the frame's inside: the whole frame is that and the decoration's extents.
   (The dialog has no sizing border, but the script's maximize above let it be sized.) */
call xsh 'xdotool windowsize' dx '520 330'
parse value xsh('xprop -id' dx '_NET_FRAME_EXTENTS') with '=' el ',' er ',' et ',' eb
whole = (520 + el + er) (330 + et + eb)
do 2000 while subword(TvProbeRect(h), 3) \== whole; call RxNap 30; end  /* a busy machine may take a while */
fails = fails + check('resized from outside: the frame takes the new size', whole, subword(TvProbeRect(h), 3))
fails = fails + check('icon on our dialog', '', RxSetIcon(h, 'tvdemo', 1))
fails = fails + check('  _NET_WM_ICON set', 1, waitprop(dx, '_NET_WM_ICON', 'Icon'))
fails = fails + check('our class on the display', 'WM_CLASS(STRING) = "tolvanes", "Tolvanes"', xsh('xprop -id' dx 'WM_CLASS'))
fails = fails + check('  and ours in the layer', '#1', RxQueryClassName(h))
h2 = TvDialogOpen(value('TV_SOURCE', , 'ENVIRONMENT')'/tests/rexx/controls/fruit.dlg')
dx2 = ''
do 4800 while dx2 == ''  /* the second dialog's X window, once it is there (four minutes at most) */
  dx2 = xsh('xdotool search --name "^Fruit$" | grep -v "^'dx'$" | head -1')
  if dx2 == '' then call RxNap 50
end
fails = fails + check('our dialog owned by our other one', '', RxWindowSetOwner(h2, h))
fails = fails + check('  WM_TRANSIENT_FOR names its X window', 1, waitprop(dx2, 'WM_TRANSIENT_FOR', d2x(dx)))
call TvDialogClose h2

/* a window that has gone */
call xsh 'kill' eyespid
do 1200 while RxWindowQueryText(eyes) \== ''; call RxNap 50; end
fails = fails + check('text of a window that has gone', '', RxWindowQueryText(eyes))
fails = fails + check('class of a window that has gone', 40, try('RxQueryClassName('eyes')'))
fails = fails + check('relation of a window that has gone', 40, try('RxQueryWindow('eyes', "PARENT")'))
fails = fails + check('minimize a window that has gone', 40, try('RxMinimize('eyes')'))
fails = fails + check('icon on a window that has gone', 40, try('RxSetIcon('eyes', 5)'))
fails = fails + check('owner of a window that has gone', 'Error setting owner', RxWindowSetOwner(eyes, logo))
fails = fails + check('focus to a window that has gone', 'Error setting focus', RxWindowSetFocus(eyes))
call TvDialogClose h
exit fails > 0

env: return value(arg(1), , 'ENVIRONMENT')

/* xclipowns(text): waits until xclip serves the clipboard with that text. xclip claims the
   clipboard only after it has left the foreground, so its command returns before it does. */
xclipowns: procedure
parse arg want
do 1200
  if xsh('xclip -o -selection clipboard | wc -c') = length(want) then return
  call RxNap 50
end
return

/* waitprop(window, property, text): 1 once xprop shows the text in the property (any case),
   trying for a minute or more: a busy machine may take a while */
waitprop: procedure
parse arg w, prop, want
do 2000
  address system 'unset LD_PRELOAD; xprop -id' w prop with output stem out.
  all = ''
  do i = 1 to out.0; all = all out.i; end
  if pos(translate(want), translate(all)) > 0 then return 1
  call RxNap 30
end
say '       xprop:' all
return 0

xsh: procedure
parse arg cmd
/* Shell tools run without the sanitizer runtime that the sanitizer build preloads into regina */
address system 'unset LD_PRELOAD;' cmd with output stem out.
if out.0 > 0 then return out.1
return ''
