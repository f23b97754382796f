/* A short tour of Tolvanes: load the package and use what it offers. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
say 'Tolvanes version' Tolvane('LOAD')

/* Every function the package offers, and whether this build has it yet. */
names = 'RxBootDrive RxRead RxWrite RxVolumeLabel RxSort RxVarDump RxStemCopy' ,
  'RxLineCount RxSetGlobal RxGetGlobal RxThread RxNap RxEventCreate RxResourceCreate' ,
  'RxFileExists RxSearchPath RxMatchWildCard'
have = ''
do i = 1 to words(names)
  if rxfuncquery(word(names, i)) = 0 then have = have word(names, i)
end
say 'Functions registered so far:' words(have) '(of the samples:' strip(have)')'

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

call Tolvane 'DROP'
say 'Dropped again; RxFuncQuery of the loader now answers' rxfuncquery('Tolvane')
