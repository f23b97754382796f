/* Run by drive.sh before the table: the dialog the table drives is shown as an X window here,
   so what follows happens with a display. */
h = opendlg('drive.dlg')
address system 'unset LD_PRELOAD; xdotool search --sync --onlyvisible --name "^Orders$"' with output stem out.
call TvDialogClose h
if out.0 = 0 then do
  say 'FAIL the dialog is not shown as an X window'
  exit 1
end
say 'ok    the dialog is shown as an X window'
exit 0
