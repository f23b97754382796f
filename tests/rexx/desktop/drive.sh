#!/bin/bash
# A script driving its own dialog shown on an X server under a window manager: the clicks and
# keys of TvDialogClick and TvDialogKeys go through the window layer, never the display, so
# the headless test's table must answer the same here, and again on a display of 192 dpi,
# where every row and control is twice as large.
. "$TV_SOURCE/tests/rexx/lib/xsession.sh"
fails=0
for dpi in 96 192; do
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi"
  echo "--- at $dpi dpi"
  $REGINA "$TV_SOURCE/tests/rexx/desktop/_drive.rexx" $dpi || { fails=1; continue; }
  $REGINA "$TV_SOURCE/tests/rexx/controls/drive.rexx" || fails=1
done
exit $fails
