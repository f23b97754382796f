#!/bin/bash
# Our dialogs decorated by the window manager (openbox) on a desktop of the test's own, beside
# another program and above a panel that takes the bottom of the screen: one title bar (the
# window manager's), the frame's inside in the X window, the whole frame as the layer reports
# it, the work area kept, and a frame without a title bar shown undecorated. The desktop's
# picture is left in the build folder (docs/dialog-on-desktop.png is one of them).
. "$TV_SOURCE/tests/rexx/lib/xsession.sh"
x_start_program xlogo -geometry 240x180+700+90
x_wait_window '^xlogo$' || { echo "FAIL xlogo did not show"; exit 1; }
# A panel: a window that keeps the bottom 40 rows of the screen to itself (a strut), which the
# window manager takes out of the work area.
x_start_program xload -nolabel -title panel -geometry 1024x40+0+728
x_wait_window '^panel$' || { echo "FAIL the panel did not show"; exit 1; }
xprop -id "$X_WINDOW" -f _MOTIF_WM_HINTS 32c -set _MOTIF_WM_HINTS "2, 0, 0, 0, 0"
xprop -id "$X_WINDOW" -f _NET_WM_STRUT 32c -set _NET_WM_STRUT "0, 0, 0, 40"
xprop -id "$X_WINDOW" -f _NET_WM_STRUT_PARTIAL 32c -set _NET_WM_STRUT_PARTIAL "0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1023"
for _ in $(seq 1 2400); do
  xprop -root _NET_WORKAREA | grep -q '= 0, 0, 1024, 728' && break; sleep 0.05
done

# Order lines, 10 units from the bottom of the screen (inside the panel's rows); a sizable
# one; one without a title bar.
cat >orders.dlg <<'DLG'
DLGTEMPLATE 100
BEGIN
  DIALOG "Orders", 100, 40, 10, 220, 130, WS_VISIBLE, FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON
  BEGIN
    LTEXT "Order lines", 103, 8, 106, 120, 9
    LISTBOX 101, 8, 30, 120, 74
    LTEXT "Quantity", 105, 136, 94, 76, 9
    SPINBUTTON 102, 136, 80, 76, 12, SPBS_READONLY
    LTEXT "Note", 106, 136, 62, 76, 9
    ENTRYFIELD "", 104, 138, 50, 72, 10
    DEFPUSHBUTTON "OK", 1, 96, 8, 54, 14
    PUSHBUTTON "Cancel", 2, 158, 8, 54, 14
  END
END
DLG
cat >sizable.dlg <<'DLG'
DLGTEMPLATE 200
BEGIN
  DIALOG "Sizable", 200, 300, 200, 120, 60, WS_VISIBLE, FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MAXBUTTON
  BEGIN
    LTEXT "Any size", 201, 10, 20, 80, 10
  END
END
DLG
cat >bare.dlg <<'DLG'
DLGTEMPLATE 300
BEGIN
  DIALOG "Bare", 300, 300, 300, 100, 40, WS_VISIBLE, FCF_DLGBORDER
  BEGIN
    LTEXT "No title", 301, 10, 15, 80, 10
  END
END
DLG
fails=0
rm -f ./*.png extents.txt
$REGINA "$TV_SOURCE/tests/rexx/desktop/_decorated.rexx" || fails=1
for f in orders-display.png orders-layer.png desktop.png bare-display.png bare-layer.png extents.txt; do
  [ -s "$f" ] || { echo "FAIL  $f was not made"; exit 1; }
done
# The same dialog without a display paints its own title row.
cat >headless.rexx <<'REXX'
call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
call RxFuncAdd 'TvDialogLoadFuncs', 'TolvanesDialogs', 'TvDialogLoadFuncs'
call TvDialogLoadFuncs
h = TvDialogOpen(value('PWD', , 'ENVIRONMENT')'/orders.dlg')
call TvDialogClose h, 'orders-headless.png'
REXX
env -u DISPLAY $REGINA "$PWD/headless.rexx" && [ -s orders-headless.png ] || { echo "FAIL  no headless picture"; exit 1; }

# The share of a picture's rows [top, top+rows) in the frame's title colours (active and not).
title_share() {
  local w; w=$(identify -format '%w' "$1")
  convert "$1" -crop "${w}x$3+0+$2" +repage \
    \( +clone -fuzz 6% -fill white -opaque '#3366CC' -opaque '#9A9A9A' -fill black +opaque white \) \
    -delete 0 -format '%[fx:mean]' info:
}
read -r el er et eb ax ay aw ah <extents.txt
shown=$(title_share orders-display.png 0 12)
painted=$(title_share orders-headless.png 4 12)
if awk "BEGIN { exit !($painted > 0.5) }"; then echo "ok    without a display the frame paints its title row ($painted of its rows)"
else echo "FAIL  the headless title row: $painted"; fails=1; fi
if awk "BEGIN { exit !($shown < 0.01) }"; then echo "ok    the X window's top rows are no second title bar ($shown in title colours)"
else echo "FAIL  the X window's top rows hold a title bar: $shown"; fails=1; fi
# Above the X window, the window manager's title: drawn (not the bare root), its own.
wmtitle=$(convert desktop.png -crop "${aw}x$((et - 2))+${ax}+$((ay - et + 1))" +repage -format '%[fx:standard_deviation > 0.02 || mean > 0.1]' info:)
if [ "$wmtitle" = 1 ]; then echo "ok    the window manager draws its title above the X window"
else echo "FAIL  nothing drawn above the X window"; fails=1; fi

# What the X windows show is the layer's picture: inside the extents when decorated, whole when not.
same_picture() {  # label display layer crop
  local diff total
  convert "$3" -crop "$4" +repage cropped.png
  if [ "$(identify -format '%wx%h' "$2")" != "$(identify -format '%wx%h' cropped.png)" ]; then
    echo "FAIL  $1: sizes $(identify -format '%wx%h' "$2") and $(identify -format '%wx%h' cropped.png)"; fails=1; return
  fi
  diff=$(compare -metric AE -fuzz 5% "$2" cropped.png null: 2>&1)
  total=$(identify -format '%[fx:w*h]' cropped.png)
  if [ "${diff%%.*}" -le $((total / 200)) ] 2>/dev/null; then echo "ok    $1 ($diff of $total pels differ)"
  else echo "FAIL  $1: $diff of $total pels differ"; fails=1; fi
}
w=$(identify -format '%w' orders-layer.png); h=$(identify -format '%h' orders-layer.png)
same_picture "the decorated X window shows the frame inside the extents" orders-display.png orders-layer.png \
  "$((w - el - er))x$((h - et - eb))+$el+$et"
same_picture "the undecorated X window shows the whole frame, its border too" bare-display.png bare-layer.png \
  "$(identify -format '%wx%h' bare-layer.png)+0+0"
# A dialog opened while the window manager is stopped: it shows before the window manager has
# said how large the decoration is (the driver's wait for that is over when the open returns),
# and the answer comes late. Once it has come, the whole frame on the screen is the frame the
# layer has, and that is still the size and place the template asked for.
cat >late.dlg <<'DLG'
DLGTEMPLATE 400
BEGIN
  DIALOG "Late", 400, 200, 150, 160, 80, WS_VISIBLE, FCF_TITLEBAR | FCF_SYSMENU
  BEGIN
    LTEXT "Asked late", 401, 10, 30, 100, 10
  END
END
DLG
cat >late.rexx <<'REXX'
call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
call RxFuncAdd 'TvDialogLoadFuncs', 'TolvanesDialogs', 'TvDialogLoadFuncs'
call TvDialogLoadFuncs
call RxFuncAdd 'TvProbePos', 'TolvanesProbe', 'TvProbePos'
h = TvDialogOpen(value('PWD', , 'ENVIRONMENT')'/late.dlg')
asked = TvProbePos(h)
call lineout 'opened', asked
call lineout 'opened'
do until stream('resumed', 'c', 'query exists') \== ''; call RxNap 20; end
sh = value('SCREEN_HEIGHT', , 'ENVIRONMENT')
/* The whole frame on the screen: the X window and the extents around it (four minutes at
   most: a busy machine may take its time). */
do 4800
  address system 'unset LD_PRELOAD; xdotool search --name "^Late$" | head -1' with output stem o.
  shown = ''
  if o.0 > 0 then shown = xonscreen(o.1, sh)
  if shown == TvProbePos(h) then leave
  call RxNap 50
end
fails = check('told late, the frame on the screen is the layer''s', TvProbePos(h), shown)
fails = fails + check('  which is the size and place asked for', asked, TvProbePos(h))
call TvDialogClose h
exit fails > 0
REXX
rm -f opened resumed
kill -STOP "$X_WM_PID"
SCREEN_HEIGHT=$(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[2] }') $REGINA "$PWD/late.rexx" &
late=$!
while [ ! -s opened ] && kill -0 $late 2>/dev/null; do sleep 0.05; done
ext=$(xprop -id "$(xdotool search --name '^Late$' | head -1)" _NET_FRAME_EXTENTS 2>&1)
kill -CONT "$X_WM_PID"
: >resumed
case "$ext" in
  *=*) echo "FAIL  the stopped window manager had told the extents: $ext"; fails=1 ;;
  *) echo "ok    opened while the window manager was stopped: no extents told as the open returned" ;;
esac
wait $late || fails=1

[ -n "${TV_BUILD:-}" ] && cp desktop.png "$TV_BUILD/dialog-on-desktop.png"
exit $fails
