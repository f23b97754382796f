/* A short tour of Tolvanes: load the package and use what it offers. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
say 'Tolvanes version' Tolvane('LOAD')

/* Every function the package offers, and whether this build has it yet. */
names = 'RxBootDrive RxRead RxWrite RxVolumeLabel RxSort RxVarDump RxStemCopy Tolvane' ,
  'RxSwitchTo RxQuerySwitchList RxListBoxFromFile RxListBoxFromStem' ,
  'RxQueryDriveType RxSearchPath RxGetItemFromListBox' ,
  'RxSetSpinButtonRangeWithIncrement RxSetSpinButtonCharRange' ,
  'RxSetSpinButtonRangeFromStem RxGetItemFromListBoxAtIndex RxSetGlobal RxGetGlobal' ,
  'RxNap RxGetListBoxCount RxListBoxToFile RxListBoxToStem RxAddItemAtIndex' ,
  'RxMorphButtonToIcon RxSearchItem RxSetAccelTable RxQueryAccelTable RxQueryWindow' ,
  'RxQueryClassName RxLineCount RxMaximize RxMinimize RxRestore RxThread' ,
  'RxKillThread RxResumeThread RxSuspendThread RxSetThreadClass' ,
  'RxChangeThreadPriority RxSetIcon RxDrawBitmap RxQueryClipboardText' ,
  'RxSetClipboardText RxAppendClipboardText RxScrollListBox RxListBoxItemHandle' ,
  'RxGetEXEName RxQueueList RxQueueSetDefault RxQueueJobProperties RxQueueWriteStem' ,
  'RxQueueWriteWindow RxEventCreate RxEventDestroy RxEventWaitFor RxEventOccurred' ,
  'RxEventReset RxEventQuery RxResourceCreate RxResourceDestroy RxResourceRequest' ,
  'RxResourceRelease RxResourceQuery RxWindowSetFocus RxWindowSetOwner RxFileExists' ,
  'RxWindowQueryText RxKillProcess RxSetFileHandles RxAddFileHandles' ,
  'RxMatchWildCard'
have = ''
do i = 1 to words(names)
  if rxfuncquery(word(names, i)) = 0 then have = have word(names, i)
end
say 'Functions registered after LOAD:' words(have) 'of' words(names) '(the loader counts too)'

/* Drives, paths and names: old-platform names and Linux paths side by side. */
say 'Boot drive:' RxBootDrive()':' '(file system' RxQueryDriveType('C:')', label' RxVolumeLabel('C:')')'
say 'C:\ETC\PASSWD exists?' RxFileExists('C:\ETC\PASSWD') ' /etc/*.conf?' RxFileExists('/etc/*.conf')
say 'ls along C:\USR\LOCAL\BIN;C:\USR\BIN:' RxSearchPath('C:\USR\LOCAL\BIN;C:\USR\BIN', 'ls')
say 'copy report.txt *.bak makes' RxMatchWildCard('report.txt', '*.bak')
say 'File handles:' RxAddFileHandles(0)
/* Text files and stems: a file into a stem, sorted, copied, written back and counted. */
fruit.0 = 4; fruit.1 = 'pear'; fruit.2 = 'Apple'; fruit.3 = 'banana'; fruit.4 = 'apple pie'
tmp = value('TMPDIR', , 'ENVIRONMENT')
if tmp = '' then tmp = '/tmp'
file = tmp'/tour-fruit-'random(99999)'.txt'
call RxWrite 'fruit.', file
say 'Wrote' RxLineCount(file) 'lines to' file
call RxRead 'basket.', file
call RxSort 'basket.'
say 'Sorted:' basket.1 '|' basket.2 '|' basket.3 '|' basket.4
call RxSort 'basket.', 'D', 2, 2
say 'Descending on column 2:' basket.1 '|' basket.2 '|' basket.3 '|' basket.4
call RxStemCopy 'basket.', 'copy.'
say 'Copied:' copy.0 'items, the first' copy.1
call dump_demo
call RxWrite 'basket.', file
call RxRead 'again.', file
say 'Read back:' again.0 'lines, the last' again.4
address system 'rm -f' file
/* Globals and events cross processes: this script starts a second regina, which reads a
   global set here, answers in another global and posts an event that this one waits for. */
tag = 'TOUR'random(1, 99999)
say 'RxSetGlobal answers' RxSetGlobal(tag'.greeting', 'hello from the first process')
call RxSetGlobal tag'.reply', ''       /* this process holds the reply, so it outlives the child */
say 'RxEventCreate gives the handle' RxEventCreate(tag'.done')
child = '/tmp/'tag'.rexx'
call lineout child, "call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'; call Tolvane 'LOAD'"
call lineout child, "say '  the second process reads:' RxGetGlobal('"tag".greeting')"
call lineout child, "call RxSetGlobal '"tag".reply', 'hello back from process two'"
call lineout child, "call RxEventOccurred '"tag".done'"
call lineout child
address system 'regina' child '&'
say 'RxEventWaitFor answers' RxEventWaitFor(tag'.done', 10000)
say 'the reply global now reads' RxGetGlobal(tag'.reply')
address system 'rm -f' child
/* Sub-procedure threads: RxThread runs SUBPROCS/TICKER (beside this script) on a thread
   of its own and answers at once with the thread's id, which the thread functions take. */
parse source . . tour
here = directory()
call directory left(tour, lastpos('/', tour) - 1)
tid = RxThread('ticker', 3)
say 'TICKER runs in the background on thread' tid
call RxNap 200
say 'Suspend it:' RxSuspendThread(tid)', and it waits;' RxResumeThread(tid) 'again.'
do while RxResumeThread(tid) \= 'Invalid thread id'   /* its id lapses when it ends */
  call RxNap 50
end
say 'TICKER has ended. A second one, killed while it naps:'
tid = RxThread('ticker', 100)
call RxNap 200
say '  RxKillThread:' RxKillThread(tid)
do while RxResumeThread(tid) \= 'Invalid thread id'
  call RxNap 50
end
call directory here
say 'This program is' RxGetEXEName()

call Tolvane 'DROP'
say 'Dropped again; RxFuncQuery of the loader now answers' rxfuncquery('Tolvane')
exit 0

/* RxVarDump lists the variables of the procedure that calls it. */
dump_demo: procedure
  colour = 'green'; size = 42
  call RxVarDump 'v.'
  line = ''
  do i = 1 to v.0
    line = line v.i.name'='v.i.value
  end
  say 'Variables here:' strip(line)
  return

