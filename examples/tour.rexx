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

/* Drives, paths and names: old-platform names and Linux paths side by side. */
say 'Boot drive:' RxBootDrive()':' '(file system' RxQueryDriveType('C:')', label' RxVolumeLabel('C:')')'
say 'C:\ETC\PASSWD exists?' RxFileExists('C:\ETC\PASSWD') ' /etc/*.conf?' RxFileExists('/etc/*.conf')
say 'ls along C:\USR\LOCAL\BIN;C:\USR\BIN:' RxSearchPath('C:\USR\LOCAL\BIN;C:\USR\BIN', 'ls')
say 'copy report.txt *.bak makes' RxMatchWildCard('report.txt', '*.bak')
say 'File handles:' RxAddFileHandles(0)

call Tolvane 'DROP'
say 'Dropped again; RxFuncQuery of the loader now answers' rxfuncquery('Tolvane')
