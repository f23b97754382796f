/* opendlg([template]): loads the package and the dialog companion, opens a dialog from a
   template of tests/rexx/controls (fruit.dlg unless named) and returns its handle. */
parse arg name
if name = '' then name = 'fruit.dlg'
call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
call RxFuncAdd 'TvDialogLoadFuncs', 'TolvanesDialogs', 'TvDialogLoadFuncs'
call TvDialogLoadFuncs
h = TvDialogOpen(value('TV_SOURCE', , 'ENVIRONMENT')'/tests/rexx/controls/'name)
if h == '' | verify(h, '0123456789') > 0 then do
  say 'FAIL could not open the dialog:' h
  exit 1
end
return h
