#!/bin/bash
# A dialog as the display shows it, taken from the X server, against the picture the layer
# paints: same size, same pels (a broken driver shows black, white or a picture out of place).
# The window manager decorates the dialog, so the X window shows the frame's picture inside
# the decoration's extents: that part of the layer's picture is what it must show.
. "$TV_SOURCE/tests/rexx/lib/xsession.sh"
cat >show.rexx <<'REXX'
h = opendlg()
do i = 1 to 8; call RxAddItemAtIndex h, 101, 0, 'Fruit number' i; end
v.0 = 2; v.1 = 'Tuesday'; v.2 = 'Wednesday'
call RxSetSpinButtonRangeFromStem h, 102, 'v.'
call RxNap 300
address system 'sh "'value('PWD', , 'ENVIRONMENT')'/grab.sh"'
call TvDialogClose h, 'headless.png'
REXX
cat >grab.sh <<'SH'
unset LD_PRELOAD  # the sanitizer build preloads its runtime into regina, not into the tools
xid=$(timeout 240 xdotool search --sync --onlyvisible --name '^Fruit$' | head -1)
# The window shows the picture once it has been painted: try for up to a minute.
for _ in $(seq 1 600); do
  import -window "$xid" display.png 2>/dev/null
  [ -s display.png ] && [ "$(convert display.png -format '%[fx:mean]' info:)" != 0 ] && break
  sleep 0.1
done
xprop -id "$xid" _NET_FRAME_EXTENTS >extents.txt
SH
$REGINA "$PWD/show.rexx" || exit 1
fails=0
# The layer's picture less the decoration's extents (left, right, top, bottom).
IFS=', ' read -r el er et eb <<<"$(sed 's/.*= *//' extents.txt)"
w=$(identify -format '%w' headless.png); h=$(identify -format '%h' headless.png)
if [ -n "$eb" ]; then echo "ok    decorated by the window manager: extents $el $er $et $eb"
else echo "FAIL  no _NET_FRAME_EXTENTS: $(cat extents.txt)"; fails=1; el=0 er=0 et=0 eb=0; fi
convert headless.png -crop "$((w - el - er))x$((h - et - eb))+$el+$et" +repage inside.png
cp inside.png headless.png
a=$(identify -format '%wx%h' display.png 2>/dev/null); b=$(identify -format '%wx%h' headless.png 2>/dev/null)
if [ -n "$a" ] && [ "$a" = "$b" ]; then echo "ok    the same size on the display and without: $a"
else echo "FAIL  sizes: display '$a', headless '$b'"; fails=1; fi
# Pels that differ by more than a trace of colour.
diff=$(compare -metric AE -fuzz 5% display.png headless.png null: 2>&1)
total=$(identify -format '%[fx:w*h]' headless.png)
if [ -n "$diff" ] && [ "${diff%%.*}" -le $((total / 200)) ] 2>/dev/null; then
  echo "ok    the same picture: $diff of $total pels differ"
else echo "FAIL  the pictures differ in $diff of $total pels"; fails=1; fi
# And it is a dialog, not an empty window: both dark text and the light background are there.
dark=$(convert display.png -threshold 30% -format '%[fx:1-mean]' info:)
if awk "BEGIN { exit !($dark > 0.01 && $dark < 0.5) }"; then echo "ok    text is drawn ($dark dark)"
else echo "FAIL  dark part $dark"; fails=1; fi
exit $fails
