/* Prints the volume label of drive C: (the root file system) as the package answers it. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
say RxVolumeLabel('C')
