/* Run by drive.sh before the table: the dialog the table drives is shown as an X window here,
   at the display's scale (the dpi is the argument), so what follows happens with a display. */
parse arg dpi
h = opendlg('drive.dlg')
call probe
call RxFuncAdd 'TvProbeRect', 'TolvanesProbe', 'TvProbeRect'
address system 'unset LD_PRELOAD; xdotool search --sync --onlyvisible --name "^Orders$"' with output stem out.
parse value TvProbeRect(TvProbeChild(h, 101)) with . . w .
call TvDialogClose h
if out.0 = 0 then do
  say 'FAIL the dialog is not shown as an X window'
  exit 1
end
say 'ok    the dialog is shown as an X window'
/* 75 dialog units, 150 pels at 96 dpi */
if w \= 150 * dpi / 96 then do
  say 'FAIL the first list box is' w 'pels wide at' dpi 'dpi, not' 150 * dpi / 96
  exit 1
end
say 'ok    its first list box is' w 'pels wide at' dpi 'dpi'
exit 0
