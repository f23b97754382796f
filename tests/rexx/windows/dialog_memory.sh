#!/bin/bash
# A hundred dialogs open and painted at once, then closed: the process hands back what they
# took (their pictures above all), instead of staying at its largest for good. The bound is
# generous: at least half of what the open dialogs took comes back.
set -u
# Under the sanitizers freed blocks are held back for a while to catch late uses.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0:thread_local_quarantine_size_kb=0"
cat > dialog_memory.rexx <<'REXX'
fails = 0
h = opendlg()
call TvDialogClose h
dlg = value('TV_SOURCE', , 'ENVIRONMENT')'/tests/rexx/controls/fruit.dlg'
start = rss()
n = 100
do i = 1 to n; h.i = TvDialogOpen(dlg); end
/* The user-interface thread paints them once it is idle: wait until their pictures (375 kB
   each) are there, however long that takes on a slow machine. */
do 600 while rss() - start < n * 300
  call RxNap 50
end
peak = rss()
say '     ' n 'dialogs open and painted: the process grew by' peak - start 'kB'
fails = fails + check('  they are painted (their pictures are there)', 1, peak - start >= n * 300)
do i = 1 to n; call TvDialogClose h.i; end
back = rss()
say '      closed: the process stands' back - start 'kB above the start'
fails = fails + check('closing them gives back at least half of it', 1,,
                      back - start < (peak - start) / 2)
if fails > 0 then exit 1
say 'all passed'
exit 0

/* The resident size of this process in kB. */
rss: procedure
  f = '/proc/self/status'
  found = -1
  do 200
    l = linein(f)
    if stream(f, 's') \= 'READY' then leave
    parse var l k ':' v 'kB'
    if k = 'VmRSS' then found = space(translate(v, ' ', '09'x))
  end
  call stream f, 'c', 'close'
  return found
REXX
$REGINA "$PWD/dialog_memory.rexx"
