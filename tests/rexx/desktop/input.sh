#!/bin/bash
# Pointer and keys on a companion dialog under a real X server and window manager.
. "$TV_SOURCE/tests/rexx/lib/xsession.sh"
$REGINA "$TV_SOURCE/tests/rexx/desktop/_input.rexx"
