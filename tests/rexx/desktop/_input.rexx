/* Synthesised pointer and keys on a dialog shown on the display: each must arrive as the
   companion's event, and the controls must read back what the user did. Run by input.sh,
   which has started the X server and window manager. */
fails = 0
h = opendlg()
call probe
call RxFuncAdd 'TvProbeRect', 'TolvanesProbe', 'TvProbeRect'
call RxFuncAdd 'TvProbePos', 'TolvanesProbe', 'TvProbePos'
do i = 1 to 30; call RxAddItemAtIndex h, 101, 0, 'item' i; end
v.0 = 3; v.1 = 'apple'; v.2 = 'banana'; v.3 = 'cherry'
call RxSetSpinButtonRangeFromStem h, 102, 'v.'
acc.0 = 1; acc.1.key = 'F7'; acc.1.id = 77
call RxSetAccelTable h, 'acc.'
xid = xsh('xdotool search --sync --onlyvisible --name "^Fruit$" | head -1')
fails = fails + check('the dialog is shown as an X window', 1, datatype(xid, 'W'))
call xsh 'xdotool windowactivate --sync' xid
call drain
/* The X window shows the frame inside the window manager's decoration: where it lies on the
   screen, against the whole frame the layer reports, is the decoration's left and top. */
sh = word(xsh('xdpyinfo | grep dimensions'), 2); parse var sh . 'x' sh
/* Looked at once the frame on the screen is the layer's: a window manager that answers late
   shows it at a guess of its decoration first (four minutes at most). */
do 4800 while xonscreen(xid, sh) \== TvProbePos(h); call RxNap 50; end
parse value xsh('xprop -id' xid '_NET_FRAME_EXTENTS') with '=' el ',' . ',' et ','
parse value TvProbePos(h) with fx fy fcx fcy
ax = word(xsh('xwininfo -id' xid '| grep "Absolute upper-left X"'), 4)
ay = word(xsh('xwininfo -id' xid '| grep "Absolute upper-left Y"'), 4)
offx = ax - fx; offy = ay - (sh - fy - fcy)
fails = fails + check('the X window lies inside the whole frame by the extents', el + 0 et + 0, offx offy)

/* clicking the list box's first row selects it */
parse value TvProbeRect(TvProbeChild(h, 101)) with l t w hh
call xsh 'xdotool mousemove --window' xid (l - offx + w % 3) (t - offy + 4) 'click 1'
fails = fails + check('click on a list box row', 1, waitev(h, 'CONTROL 101 1'))
fails = fails + check('  the row reads back as selected', 'item 1', RxGetItemFromListBox(h, 101))
/* the down key moves the selection */
call xsh 'xdotool key Down'
fails = fails + check('down key in the list box', 1, waitev(h, 'CONTROL 101 1'))
fails = fails + check('  the next row is selected', 'item 2', RxGetItemFromListBox(h, 101))
/* dragging down the list from the first row selects the rows it passes, ending lower */
call xsh 'xdotool mousemove --window' xid (l - offx + w % 3) (t - offy + 4) 'mousedown 1'
do y = t + 10 to t + hh % 2 by 8
  call xsh 'xdotool mousemove --window' xid (l - offx + w % 3) (y - offy)
end
call xsh 'xdotool mouseup 1'
call waitev h, 'CONTROL 101 1'
call drain
parse value RxGetItemFromListBox(h, 101) with . dragged
fails = fails + check('dragging selects a row further down', 1, dragged > 2)
/* the wheel scrolls it */
call xsh 'xdotool mousemove --window' xid (l - offx + w % 3) (t - offy + hh % 2) 'click 5'
fails = fails + check('wheel scrolls the list', 1, waitev(h, 'CONTROL 101 4'))
fails = fails + check('  top index moved', 1, TvProbeSend(TvProbeChild(h, 101), 365) > 0)

/* the spin button's upper arrow and the up key */
parse value TvProbeRect(TvProbeChild(h, 102)) with l t w hh
call xsh 'xdotool mousemove --window' xid (l - offx + w - 3) (t - offy + 2) 'click 1'
fails = fails + check('click on the spin arrow', 1, waitev(h, 'CONTROL 102' x2d(20A)))
fails = fails + check('  spun up', 'banana', RxWindowQueryText(h, 102))
call xsh 'xdotool key Up'
fails = fails + check('up key on the spin button', 1, waitev(h, 'CONTROL 102' x2d(20A)))
fails = fails + check('  spun up again', 'cherry', RxWindowQueryText(h, 102))

/* tab moves the focus in the order of the template (spin button, OK, Cancel, entry field),
   and the entry field takes the typed text */
call xsh 'xdotool key Tab Tab Tab'
call xsh 'xdotool type --delay 20 pear'
fails = fails + check('tab, then typing into the entry field', 'pear', waitText(h, 104, 'pear'))

/* a button pressed with the pointer, an accelerator key, closing from the window manager */
parse value TvProbeRect(TvProbeChild(h, 1)) with l t w hh
call xsh 'xdotool mousemove --window' xid (l - offx + w % 2) (t - offy + hh % 2) 'click 1'
fails = fails + check('OK pressed with the pointer', 1, waitev(h, 'COMMAND 1'))
call xsh 'xdotool key F7'
fails = fails + check('accelerator key', 1, waitev(h, 'COMMAND 77'))
call xsh 'wmctrl -c Fruit'
fails = fails + check('closed by the window manager', 1, waitev(h, 'CLOSE'))
call TvDialogClose h
exit fails > 0

/* waitev(h, event): 1 when the event comes (others are passed over); a busy machine may take
   its time to deliver synthesised input, so each event is given a minute */
waitev: procedure
parse arg h, want
do forever
  ev = TvDialogEvent(h, 60000)
  if ev == want then return 1
  if ev == '' then do
    say '       (no' want 'came)'
    return 0
  end
end

drain: procedure expose h
do while TvDialogEvent(h, 200) \== ''; end
return

/* waitText(h, id, text): the control's text once it reads so, or what it read at last */
waitText: procedure
parse arg h, id, want
do 1200  /* up to a minute: a busy machine may take a while */
  got = RxWindowQueryText(h, id)
  if got == want then leave
  call RxNap 50
end
return got

/* xsh(command): runs a shell command, answers its first line of output */
xsh: procedure
parse arg cmd
/* Shell tools run without the sanitizer runtime that the sanitizer build preloads into regina */
address system 'unset LD_PRELOAD;' cmd with output stem out.
if out.0 > 0 then return out.1
return ''
