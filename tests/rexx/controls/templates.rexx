/* Templates with fonts, colours and control data, opened by the companion: the control data
   reaches the controls, and what is not read is refused with its line. */
fails = 0
h = opendlg('orders.dlg')
call probe
SPBM_SPINUP = 515; SPBM_SPINDOWN = 516; WM_CHAR = 122; KC_CHAR = 1

/* The spin button's limits: it starts at the lower one and wraps between the two. */
spin = TvProbeChild(h, 102)
fails = fails + check('the spin button starts at its lower limit', -5, RxWindowQueryText(h, 102))
call TvProbeSend spin, SPBM_SPINDOWN, 1
fails = fails + check('  and wraps down to the upper one', 99, RxWindowQueryText(h, 102))
call TvProbeSend spin, SPBM_SPINUP, 2
fails = fails + check('  and up past it', -4, RxWindowQueryText(h, 102))

/* The entry field's text limit: typing at the end of "abc" stops at five characters. */
entry = TvProbeChild(h, 103)
do i = 1 to 4
  call TvProbeSend entry, WM_CHAR, KC_CHAR + 65536, c2d(substr('defg', i, 1))
end
fails = fails + check('typing stops at the text limit', 'abcde', RxWindowQueryText(h, 103))
call TvDialogClose h

/* What the reader does not take: the line of the statement, in the companion's answer. */
base = 'DLGTEMPLATE 1' || '0a'x || 'BEGIN' || '0a'x || ' DIALOG "t", 1, 0, 0, 100, 50' ||,
       '0a'x || ' BEGIN' || '0a'x
bad.1 = '  MENU 5|line 5: MENU is not read: dialogs here have no menus'
bad.2 = '  LISTBOX 2, 0, 0, 10, 10' || '0a'x || '  CTLDATA 8, 0|line 6: CTLDATA is not read for a list box'
bad.3 = '  ENTRYFIELD "", 2, 0, 0, 10, 10' || '0a'x || '  CTLDATA MENU|line 6: CTLDATA MENU is not read: dialogs here have no menus'
bad.4 = '  LTEXT "x", 2, 0, 0, 10, 10' || '0a'x || '  PRESPARAMS PP_FONTNAMESIZE, "Helv"|line 6: a font is written "points.name", such as "8.Helv"'
bad.0 = 4
do i = 1 to bad.0
  parse var bad.i body '|' want
  file = 'bad' || i || '.dlg'
  call charout file, base || body || '0a'x || ' END' || '0a'x || 'END' || '0a'x
  call charout file
  fails = fails + check('refused:' want, 'Error opening dialog:' file':' want, TvDialogOpen(file))
end
if fails > 0 then exit 1
say 'all passed'
exit 0
