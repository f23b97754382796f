/* Run by decorated.sh, with an X server, openbox, xlogo and a panel that keeps the bottom 40
   rows: our dialogs as the window manager decorates them, checked from outside with xprop,
   xwininfo and xdotool against what the layer reports. */
fails = 0
call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
call RxFuncAdd 'TvDialogLoadFuncs', 'TolvanesDialogs', 'TvDialogLoadFuncs'
call TvDialogLoadFuncs
call probe
call RxFuncAdd 'TvProbePos', 'TolvanesProbe', 'TvProbePos'
work = value('PWD', , 'ENVIRONMENT')
sh = word(translate(word(xsh('xdpyinfo | grep dimensions'), 2), ' ', 'x'), 2)
parse value xsh('xprop -root _NET_WORKAREA') with '=' wx ',' wy ',' ww ',' wh ','
wx = wx + 0; wy = wy + 0; ww = ww + 0; wh = wh + 0

/* The order lines dialog: no sizing border, no maximize button, 10 units from the bottom */
h = TvDialogOpen(work'/orders.dlg')
lines = '3 x Pears 1.20|12 x Apples 0.35|1 x Melon 2.90|6 x Lemons 0.40|2 x Mangoes 1.75'
do i = 1 while lines \== ''
  parse var lines line '|' lines
  call RxAddItemAtIndex h, 101, 0, line
end
call RxSetSpinButtonRangeWithIncrement h, 102, 1, 99, 1
xid = xsh('timeout 240 xdotool search --sync --onlyvisible --name "^Orders$" | head -1')
fails = fails + check('the dialog is an X window', 1, datatype(xid, 'W'))
ext = waitprop(xid, '_NET_FRAME_EXTENTS', '=')
parse var ext '=' el ',' er ',' et ',' eb
el = el + 0; er = er + 0; et = et + 0; eb = eb + 0
/* A window manager that answers late has the frame show at a guess of its decoration first:
   the frame on the screen is looked at once it is the layer's (four minutes at most). */
do 4800 while xonscreen(xid, sh) \== TvProbePos(h); call RxNap 50; end
fails = fails + check('the window manager tells its extents: a title row at the top', 1, ,
                      et > 10 & el >= 0 & er >= 0 & eb >= 0)
parse value xgeometry(xid) with ax ay aw ah
parse value TvProbePos(h) with fx fy fcx fcy
/* The whole frame: the X window and the decoration around it, on the desktop (lower left). */
fails = fails + check('reported: the whole frame, the decoration counted in', ,
                      (ax - el) (sh - (ay - et) - (ah + et + eb)) (aw + el + er) (ah + et + eb), fx fy fcx fcy)
u = fcx / 220
fails = fails + check('  the size the template asked for: 220 by 130 units', 130 * u, fcy)
fails = fails + check('placed in the panel''s rows: moved up just onto the work area, x kept', ,
                      40 * u (sh - wy - wh), fx fy)
fails = fails + check('  wholly inside the work area', 1, ,
                      ax - el >= wx & ay - et >= wy & ax + aw + er <= wx + ww & ay + ah + eb <= wy + wh)
fails = fails + check('its title on the window manager''s title bar', 1, ,
                      pos('"Orders"', xsh('xprop -id' xid '_NET_WM_NAME')) > 0)
acts = xsh('xprop -id' xid '_NET_WM_ALLOWED_ACTIONS')
fails = fails + check('what the user may do: move, minimize, close; not resize or maximize', '1 1 1 0 0', ,
                      has(acts, 'MOVE') has(acts, 'MINIMIZE') has(acts, 'CLOSE') has(acts, 'RESIZE') ,
                      has(acts, 'MAXIMIZE_HORZ'))
call xsh 'xdotool windowsize' xid '600 400'
/* A move asked after it: the window manager deals with requests in order, and the driver with
   its reports, so once the layer has the new place whatever came of the resize has come. */
call xsh 'xdotool windowmove' xid (ax - el + 10) (ay - et)
do 4800 while word(TvProbePos(h), 1) \== fx + 10; call RxNap 50; end
fails = fails + check('  a resize from outside is refused', aw ah fcx fcy, ,
                      subword(xgeometry(xid), 3) subword(TvProbePos(h), 3))
parse value xgeometry(xid) with ax ay aw ah
/* The X window shows the frame's inside; the shell compares its top rows against the title
   colours and the desktop's picture is kept. */
call xsh 'xdotool windowactivate --sync' xid
call RxNap 500
call xsh 'import -window' xid 'orders-display.png'
call xsh 'import -window root desktop.png'
call TvDialogClose h, 'orders-layer.png'
call lineout 'extents.txt', el er et eb ax ay aw ah
call lineout 'extents.txt'

/* A sizable dialog with a maximize button: the user may size and maximize it, and the layer
   follows what the user does on the display. */
h2 = TvDialogOpen(work'/sizable.dlg')
xid2 = xsh('timeout 240 xdotool search --sync --onlyvisible --name "^Sizable$" | head -1')
call waitprop xid2, '_NET_FRAME_EXTENTS', '='
acts = xsh('xprop -id' xid2 '_NET_WM_ALLOWED_ACTIONS')
fails = fails + check('a sizable dialog: resize and maximize allowed', '1 1', has(acts, 'RESIZE') has(acts, 'MAXIMIZE_HORZ'))
parse value xsh('xprop -id' xid2 '_NET_FRAME_EXTENTS') with '=' sl ',' sr ',' st ',' sb
call xsh 'xdotool windowsize' xid2 '400 300'
whole = (400 + sl + sr) (300 + st + sb)
do 2000 while subword(TvProbePos(h2), 3) \== whole; call RxNap 30; end
fails = fails + check('  resized by the user: the whole frame takes the new size', whole, subword(TvProbePos(h2), 3))
call xsh 'xdotool windowmove' xid2 '500 100'
do 2000; parse value xgeometry(xid2) with gx gy .; if gx gy == (500 + sl) (100 + st) then leave; call RxNap 30; end
parse value TvProbePos(h2) with px py pcx pcy
do 2000 while px \== 500; call RxNap 30; parse value TvProbePos(h2) with px py pcx pcy; end
fails = fails + check('  moved by the user: the layer reports where it went', 500 (sh - 100 - pcy), px py)
/* maximized by the user, the decoration changes (openbox draws no border then): the whole
   frame is the work area; restored, it comes back to where it was */
before = TvProbePos(h2)
call xsh 'wmctrl -r Sizable -b add,maximized_vert,maximized_horz'
do 2000 while TvProbePos(h2) \== wx (sh - wy - wh) ww wh; call RxNap 30; end
fails = fails + check('  maximized by the user: the whole frame is the work area', wx (sh - wy - wh) ww wh, TvProbePos(h2))
call xsh 'wmctrl -r Sizable -b remove,maximized_vert,maximized_horz'
do 2000 while TvProbePos(h2) \== before; call RxNap 30; end
fails = fails + check('  restored: where and as large as before', before, TvProbePos(h2))
parse var before bx . bcx bcy
/* the X window follows once the window manager has carried it out (four minutes at most) */
do 4800
  parse value xgeometry(xid2) with gx gy gw gh
  if gx gw gh == (bx + sl) (bcx - sl - sr) (bcy - st - sb) then leave
  call RxNap 50
end
fails = fails + check('  the X window with it, inside the decoration', (bx + sl) (bcx - sl - sr) (bcy - st - sb), gx gw gh)
call TvDialogClose h2

/* Without a title bar: undecorated, the X window the whole frame, its own border painted */
h3 = TvDialogOpen(work'/bare.dlg')
xid3 = xsh('timeout 240 xdotool search --sync --onlyvisible --name "^Bare$" | head -1')
fails = fails + check('a frame without a title bar asks for no decoration', '0x0', ,
                      strip(word(translate(xsh('xprop -id' xid3 '_MOTIF_WM_HINTS'), ' ', ','), 5)))
ext3 = waitprop(xid3, '_NET_FRAME_EXTENTS', '=')
do 4800 while xonscreen(xid3, sh) \== TvProbePos(h3); call RxNap 50; end
fails = fails + check('  no extents', '0 0 0 0', space(translate(substr(ext3, pos('=', ext3) + 1), ' ', ',')))
parse value xgeometry(xid3) with bx by bw bh
parse value TvProbePos(h3) with qx qy qcx qcy
fails = fails + check('  the X window is the whole frame', qx (sh - qy - qcy) qcx qcy, bx by bw bh)
/* its picture once painted: more than the plain background */
do 2400
  call xsh 'import -window' xid3 'bare-display.png'
  if xsh('convert bare-display.png -format "%[fx:standard_deviation > 0]" info:') == 1 then leave
  call RxNap 100
end
call TvDialogClose h3, 'bare-layer.png'
exit fails > 0


/* has(actions, name): 1 when _NET_WM_ACTION_<name> is among the allowed actions */
has: procedure
parse arg acts, name
return wordpos('_NET_WM_ACTION_'name, translate(acts, ' ', ',')) > 0

/* waitprop(xid, property, text): the property once it holds the text (up to four minutes) */
waitprop: procedure
parse arg xid, prop, want
do 4800
  got = xsh('xprop -id' xid prop)
  if pos(want, got) > 0 then return got
  call RxNap 50
end
return got

/* xsh(command): runs a shell command, answers its first line of output */
xsh: procedure
parse arg cmd
address system 'unset LD_PRELOAD;' cmd with output stem out.
if out.0 > 0 then return out.1
return ''
