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

/* Windows without a display: the dialog companion opens a dialog from the example module
   (tvdemo.so, built beside the library), and the package's functions drive its controls. */
call rxfuncadd 'TvDialogLoadFuncs', 'TolvanesDialogs', 'TvDialogLoadFuncs'
call TvDialogLoadFuncs
dlg = TvDialogOpen('tvdemo', 100)
say 'TvDialogOpen gives the frame' dlg', class' RxQueryClassName(dlg)', title' RxWindowQueryText(dlg)
fruit.0 = 4; fruit.1 = 'pear'; fruit.2 = 'Apple'; fruit.3 = 'banana'; fruit.4 = 'cherry'
call RxListBoxFromStem dlg, 101, 'fruit.', 'Ascending'
say 'The list box holds' RxGetListBoxCount(dlg, 101) 'items; "an" is in item' RxSearchItem(dlg, 101, 'AN', 1, 'F')
say 'RxAddItemAtIndex appends kiwi as item' RxAddItemAtIndex(dlg, 101, 0, 'kiwi')
call RxListBoxToStem dlg, 101, 'shown.'
say 'Read back:' shown.1 shown.2 shown.3 shown.4 shown.5
call RxSetSpinButtonRangeWithIncrement dlg, 102, 0, 100, 25
say 'The spin button shows' RxWindowQueryText(dlg, 102) 'of 0, 25, 50, 75, 100'
keys.0 = 2; keys.1.key = 'ctrl f10'; keys.1.id = 1; keys.2.key = 'alt x'; keys.2.id = 2
call RxSetAccelTable dlg, 'keys.'
call RxQueryAccelTable dlg, 'table.'
say 'Its accelerator table has' table.0 'entries; the first sends command' table.1.id
icon = RxSetIcon(dlg, 'tvdemo', 1)
if icon = '' then icon = 'set'
say 'An icon from the module:' icon
out = value('TV_TOUR_OUT', , 'ENVIRONMENT')
if out = '' then out = tmp
opt.jobname = 'Tolvanes tour dialog'
call RxQueueList 'q.'
answer = RxQueueWriteWindow(q.1'.'q.1.drivername, 'opt.', dlg)
if answer = '' then answer = 'printed to' value('HOME', , 'ENVIRONMENT')'/PDF/Tolvanes tour dialog*.pdf'
say 'The dialog itself:' answer
call TvDialogClose dlg, out'/tour-dialog.png'
say 'The dialog was saved as' out'/tour-dialog.png and closed.'

/* Printing: the embedded spooler writes each job as a PDF file (into ~/PDF by default). */
call RxQueueList 'q.'
say 'Print queues:' q.0', the first "'q.1'" with driver' q.1.drivername
text.0 = 3; text.1 = 'Printed by the Tolvanes tour'; text.2 = ''; text.3 = date() time()
text.jobname = 'Tolvanes tour'; text.pagenumbers = 'yes'
call RxQueueWriteStem q.1'.'q.1.drivername, 'text.'
say 'A stem was printed to' value('HOME', , 'ENVIRONMENT')'/PDF/Tolvanes tour*.pdf'
/* With a CUPS server, its queues follow the embedded ones; the tour makes the first one the
   default (for lp too) and prints the stem there as well. */
if q.0 > 1 then do
  do i = 2 to q.0
    say '  CUPS queue' i':' q.i '('q.i.drivername')'
  end
  call RxQueueSetDefault q.2'.'q.2.drivername
  call RxQueueList 'q.'
  answer = RxQueueWriteStem(q.2'.'q.2.drivername, 'text.')
  if answer = '' then answer = 'done'
  say '  the default is now queue' q.default'; printing the stem there:' answer
end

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

