#!/bin/bash
# A script driving its own dialog shown on an X server under a window manager: the clicks and
# keys of TvDialogClick and TvDialogKeys go through the window layer, never the display, so
# the headless test's table must answer the same here.
. "$TV_SOURCE/tests/rexx/lib/xsession.sh"
$REGINA "$TV_SOURCE/tests/rexx/desktop/_drive.rexx" || exit 1
$REGINA "$TV_SOURCE/tests/rexx/controls/drive.rexx"
