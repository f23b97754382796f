/* Hostile but fair calls on the window half without a display: files that are no templates,
   modules from where others can write, windows that are not the control a function works
   on, handles that name nothing. Run by hostile.sh, which made the fixtures. */
fails = 0
h = opendlg()
call probe
src = value('TV_SOURCE', , 'ENVIRONMENT')
lb = TvProbeChild(h, 101)

/* template | what the answer begins with: no name is read without end or waited on */
tpl.1 = '/dev/zero|Error opening dialog: /dev/zero: not a template file'
tpl.2 = '/dev/urandom|Error opening dialog: /dev/urandom: not a template file'
tpl.3 = 'tpl.fifo|Error opening dialog: tpl.fifo: not a template file'
tpl.4 = '.|Error opening dialog: .: not a template file'
tpl.5 = 'big.dlg|Error opening dialog: big.dlg: larger than 64 MB'
tpl.0 = 5
do i = 1 to tpl.0
  parse var tpl.i name '|' want
  got = TvDialogOpen(name)
  fails = fails + check('template' name, want, left(got, length(want)))
end
got = TvDialogOpen(src'/tests/rexx/controls/fruit.dlg'||'00'x||'x')
fails = fails + check('a template name with a zero byte names none', 'Error opening dialog:', word(got, 1) word(got, 2) word(got, 3))

/* module search folder (TOLVANES_MODULE_PATH) and name | RxSetIcon's answer. The module
   planted.so is a copy of tvdemo.so that lies only in these folders. */
here = directory()
mod.1 = here'/safe|planted|'
mod.2 = here'/open|planted|Error loading icon from DLL'
mod.3 = here'/sticky|planted|Error loading icon from DLL'
mod.4 = here'/writable|planted|Error loading icon from DLL'
mod.5 = here'/foreign|planted|Error loading icon from DLL'
mod.6 = 'safe|planted|Error loading icon from DLL'
mod.7 = here'/open:'here'/safe|planted|'
mod.8 = '|./safe/planted|'
mod.9 = '|./safe/planted.dll|'
mod.10 = '|./writable/planted|Error loading icon from DLL'
mod.11 = '|./writable/planted.so|Error loading icon from DLL'
mod.12 = '|tvdemo'||'00'x||'x|Error loading icon from DLL'
mod.0 = 12
do i = 1 to mod.0
  parse var mod.i folders '|' name '|' want
  call value 'TOLVANES_MODULE_PATH', folders, 'ENVIRONMENT'
  fails = fails + check('module' name 'on' folders, want, RxSetIcon(h, name, 1))
end
call value 'TOLVANES_MODULE_PATH', '', 'ENVIRONMENT'
fails = fails + check('a bitmap module name with a zero byte', 'Error loading Bitmap from DLL', RxDrawBitmap(h, 101, 'tvdemo'||'00'x, 1))
fails = fails + check('a button icon module name with a zero byte (-3)', 40, try('RxMorphButtonToIcon('h', 1, "tvdemo"||"00"x, 1)'))

/* a window that is not the control the function works on, or a handle that names none:
   the call | its answer (40 or what it answers) */
h2 = opendlg()
call TvDialogClose h2
gone = h2
acc.0 = 1; acc.1.key = 'F7'; acc.1.id = 77
v.0 = 2; v.1 = 'a'; v.2 = 'b'
call RxAddItemAtIndex h, 101, 0, 'kept'
bad.1 = 'RxAddItemAtIndex('h', "", 1, "x")|40'
bad.2 = 'RxAddItemAtIndex(1, "", 1, "x")|40'
bad.3 = 'RxAddItemAtIndex('h', 102, 1, "x")|40'
bad.4 = 'RxGetListBoxCount('h', 104)|40'
bad.5 = 'RxSetSpinButtonCharRange('h', 101, "A", "B")|40'
bad.6 = 'RxSetSpinButtonRangeWithIncrement('h', "", 1, 3, 1)|40'
bad.7 = 'RxDrawBitmap('gone', "", "tvdemo", 1)|40'
bad.8 = 'RxDrawBitmap(2147483648, "", "tvdemo", 1)|40'
bad.9 = 'RxDrawBitmap('gone', 101, "tvdemo", 1)|40'
bad.10 = 'RxMorphButtonToIcon(1, "", "tvdemo", 1)|40'
bad.11 = 'RxMorphButtonToIcon('h', "", "tvdemo", 1)|40'
bad.12 = 'RxMorphButtonToIcon('h', 101, "tvdemo", 1)|40'
bad.13 = 'RxSetAccelTable(2147483653, "acc.")|40'
bad.14 = 'RxSetAccelTable('gone', "acc.")|40'
bad.15 = 'TvDialogClose(1, "x.png")|40'
bad.16 = 'TvDialogClose('lb', "x.png")|40'
bad.17 = 'TvDialogClose('gone', "x.png")|40'
bad.0 = 17
do i = 1 to bad.0
  parse var bad.i expr '|' want
  fails = fails + check(expr, want, tryhere(expr))
end
fails = fails + check('  the list box holds only what was added to it', 1, RxGetListBoxCount(h, 101))
fails = fails + check('  no picture was saved', 0, stream('x.png', 'c', 'query exists') \= '')
fails = fails + check('a spin stem given to a list box changes nothing', '', RxSetSpinButtonRangeFromStem(h, 101, 'v.'))
fails = fails + check('  the list box as it was', 'kept', RxGetItemFromListBoxAtIndex(h, 101, 1))
fails = fails + check('an accelerator table on the dialog still attaches', '', RxSetAccelTable(h, 'acc.'))

/* focus moving as a second dialog opens is no event of the first; what comes next is */
h3 = opendlg()
call TvProbeSend h, 32, 7
fails = fails + check('the event after another dialog opened', 'COMMAND 7', TvDialogEvent(h, 5000))
call TvProbeSend h3, 32, 8
fails = fails + check('  and the first event of the new one', 'COMMAND 8', TvDialogEvent(h3, 5000))
call TvDialogClose h3
call TvDialogClose h
exit fails > 0

/* tryhere(expression): its value, or the number of the error it raised (40) */
tryhere:
  signal on syntax name tryhere_caught
  interpret 'r =' arg(1)
  return r
tryhere_caught:
  return rc
