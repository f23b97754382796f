#!/bin/bash
# Images from a module, set again and again on one dialog: 10,000 calls of each function
# must not keep a decoded copy per call (the bitmap is drawn and let go, icons of one module
# and id are one image). The bound on growth is generous: a copy kept per call would grow
# the process by 40 to 130 MB.
set -u
# Under the sanitizers freed blocks are held back for a while to catch late uses; that
# would count as growth here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0:thread_local_quarantine_size_kb=0"
cat > image_memory.rexx <<'REXX'
fails = 0
h = opendlg()
calls = 10000
rows = 'RxDrawBitmap(h, 101, "tvdemo", 1)',
       'RxSetIcon(h, "tvdemo", 1)',
       'RxMorphButtonToIcon(h, 1, "tvdemo", 1)'
do r = 1 to 3
  parse var rows call ')' rows
  call = strip(call)')'
  /* A first round of calls settles what is made once (the module, caches, the pictures). */
  do 200; interpret 'x =' call; end
  before = rss('VmRSS')
  do calls; interpret 'x =' call; end
  grew = rss('VmRSS') - before
  say '     ' calls 'calls of' call': the process grew by' grew 'kB'
  fails = fails + check(call 'answers as before', '', x)
  fails = fails + check('  10,000 calls grow the process by under 5 MB', 1, grew < 5120)
end
fails = fails + check('the dialog closes', '', TvDialogClose(h))
if fails > 0 then exit 1
say 'all passed'
exit 0

REXX
$REGINA "$PWD/image_memory.rexx"
