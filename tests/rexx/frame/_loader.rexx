/* The loader: LOAD, DROP and the other words, the version answer, 40 on bad calls.
   Argument: the names the library exports (the test's wrapper reads them from the
   library), so every exported function must register and nothing else may. */
parse arg exported
fails = 0
names = 'RxBootDrive RxRead RxWrite RxVolumeLabel RxSort RxVarDump RxStemCopy' ,
  'Tolvane RxSwitchTo RxQuerySwitchList RxListBoxFromFile RxListBoxFromStem' ,
  'RxQueryDriveType RxSearchPath RxGetItemFromListBox' ,
  'RxSetSpinButtonRangeWithIncrement RxSetSpinButtonCharRange' ,
  'RxSetSpinButtonRangeFromStem RxGetItemFromListBoxAtIndex RxSetGlobal' ,
  'RxGetGlobal RxNap RxGetListBoxCount RxListBoxToFile RxListBoxToStem' ,
  'RxAddItemAtIndex RxMorphButtonToIcon RxSearchItem RxSetAccelTable' ,
  'RxQueryAccelTable RxQueryWindow RxQueryClassName RxLineCount RxMaximize' ,
  'RxMinimize RxRestore RxThread RxKillThread RxResumeThread RxSuspendThread' ,
  'RxSetThreadClass RxChangeThreadPriority RxSetIcon RxDrawBitmap' ,
  'RxQueryClipboardText RxSetClipboardText RxAppendClipboardText' ,
  'RxScrollListBox RxListBoxItemHandle RxGetEXEName RxQueueList' ,
  'RxQueueSetDefault RxQueueJobProperties RxQueueWriteStem RxQueueWriteWindow' ,
  'RxEventCreate RxEventDestroy RxEventWaitFor RxEventOccurred RxEventReset' ,
  'RxEventQuery RxResourceCreate RxResourceDestroy RxResourceRequest' ,
  'RxResourceRelease RxResourceQuery RxWindowSetFocus RxWindowSetOwner' ,
  'RxFileExists RxWindowQueryText RxKillProcess RxSetFileHandles' ,
  'RxAddFileHandles RxMatchWildCard'
fails = fails + check('table has 74 names', 74, words(names))
do i = 1 to words(exported)
  fails = fails + check('exported' word(exported, i) 'is in the table', 1, ,
                        wordpos(word(exported, i), names) > 0)
end

fails = fails + check('register the loader', 0, rxfuncadd('Tolvane', 'Tolvanes', 'Tolvane'))
/* Every word: its answer, and whether the package's functions are registered after it. */
cases = 'LOAD:1 load:1 Loaded:1 LOADALL:1 UNLOAD:1 LO:1 x:1 drop:0 LOAD:1 LOAD:1'
do c = 1 to words(cases)
  parse value word(cases, c) with word ':' loaded
  call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'  /* again after a drop; harmless otherwise */
  fails = fails + check('Tolvane('word') answers 1.9', '1.9', Tolvane(word))
  if word = 'drop' then do
    bad = ''
    do i = 1 to words(names)
      if rxfuncquery(word(names, i)) = 0 then bad = bad word(names, i)
    end
    fails = fails + check('after drop nothing is registered', '', strip(bad))
    iterate
  end
  bad = ''
  do i = 1 to words(names)
    n = word(names, i)
    want = (wordpos(n, exported) > 0)
    if (rxfuncquery(n) = 0) \= want then bad = bad n
  end
  fails = fails + check('after' word 'exactly the exported names are registered', '', strip(bad))
end

/* Incorrect calls answer 40 and leave the result empty. */
bad.1 = 'Tolvane()'
bad.2 = "Tolvane('LOAD', 'x')"
bad.3 = "Tolvane(, 'LOAD')"
bad.4 = "Tolvane('')"
bad.5 = 'Tolvane(,)'
do i = 1 to 5
  fails = fails + check(bad.i 'is error 40', 40, try(bad.i))
end
exit fails > 0

