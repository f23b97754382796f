/* A script driving its own dialog: clicks (plain, double, with Ctrl and Shift) and keys go
   through the window layer's rules of input, and each must come back from TvDialogEvent in
   order, with the selection read back by TvDialogSelected. Runs headless here, and on an X
   server through tests/rexx/desktop/drive.sh: the answers are the same. */
fails = 0
h = opendlg('drive.dlg')
call probe
do i = 1 to 30
  call RxAddItemAtIndex h, 101, 0, 'm'i
  call RxAddItemAtIndex h, 102, 0, 'e'i
  call RxAddItemAtIndex h, 103, 0, word('apple banana cherry', 1 + (i - 1) // 3) i
end
acc.0 = 1; acc.1.key = 'ctrl f10'; acc.1.id = 77
call RxSetAccelTable h, 'acc.'
call drain

/* clicks: control | item | how | events, in order | the list box's selection after */
c.1 = '103|2||CONTROL 103 1|2'
c.2 = '103|2||         |2'                           /* the selected item again: no change */
c.3 = '103|4|DOUBLE|CONTROL 103 1,CONTROL 103 5|4'
c.4 = '103|30||CONTROL 103 4,CONTROL 103 1|30'       /* scrolled into view first */
c.5 = '103|1|double|CONTROL 103 4,CONTROL 103 1,CONTROL 103 5|1'
/* multiple selection: every click toggles; Shift selects from the last item clicked */
c.6 = '101|2||CONTROL 101 1|2'
c.7 = '101|5|CTRL|CONTROL 101 1|2 5'
c.8 = '101|2||CONTROL 101 1|5'
c.9 = '101|8|Shift|CONTROL 101 1|2 3 4 5 6 7 8'
c.10 = '101|3|DOUBLE|CONTROL 101 1,CONTROL 101 5|2 4 5 6 7 8'
/* extended selection: a click selects one alone, Ctrl toggles, Shift a range from the last
   click without Shift, replacing the rest */
c.11 = '102|3||CONTROL 102 1|3'
c.12 = '102|6|SHIFT|CONTROL 102 1|3 4 5 6'
c.13 = '102|25|CTRL|CONTROL 102 4,CONTROL 102 1|3 4 5 6 25'
c.14 = '102|1|SHIFT|CONTROL 102 4,CONTROL 102 1|1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25'
c.15 = '102|4|CTRL|CONTROL 102 1|1 2 3 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25'
c.16 = '102|7||CONTROL 102 1|7'
c.17 = '102|7|DOUBLE|CONTROL 102 5|7'
/* buttons and other controls */
c.18 = '1|||COMMAND 1|'
c.19 = '1||DOUBLE|COMMAND 1,CONTROL 1 2|'
c.20 = '2||CTRL|COMMAND 2|'
c.21 = '105|||          |'                             /* focus only: not reported */
c.0 = 21
do i = 1 to c.0
  parse var c.i id '|' item '|' how '|' want '|' sel
  what = 'click on' id item how
  select
    when how \== '' then got = TvDialogClick(h, id, item, how)
    when item \== '' then got = TvDialogClick(h, id, item)
    otherwise got = TvDialogClick(h, id)
  end
  fails = fails + check(what, '', got)
  fails = fails + check('  its events', strip(want), events())
  if sel \== '' then fails = fails + check('  selected', sel, selected(id))
end

/* keys (the focus is in the entry field): keys | events | the entry field's text after */
k.1 = '"pear"|CONTROL 105 4,CONTROL 105 4,CONTROL 105 4,CONTROL 105 4|pear'
k.2 = 'backspace left "l"|CONTROL 105 4,CONTROL 105 4|pela'
k.3 = 'home shift end delete|CONTROL 105 4|'
k.4 = '''Grüße 2'' space|' || copies('CONTROL 105 4,', 7) || 'CONTROL 105 4|Grüße 2 '
k.5 = 'ctrl f10|COMMAND 77|Grüße 2 '
/* the tab order: the template's, past the disabled and the hidden button, round to the
   first list box; space presses a button or toggles a multiple list box's item */
k.6 = 'tab enter|COMMAND 1|'
k.7 = 'tab space|COMMAND 2|'
k.8 = 'tab space|CONTROL 101 1|'
k.9 = 'backtab space|COMMAND 2|'
k.10 = 'shift tab space|COMMAND 1|'
k.11 = 'tab tab space|CONTROL 101 1|'
k.12 = 'tab down down|CONTROL 102 1,CONTROL 102 1|'
k.13 = 'tab C b|CONTROL 103 1,CONTROL 103 1|'
k.0 = 13
do i = 1 to k.0
  parse var k.i keys '|' want '|' text
  fails = fails + check('keys' keys, '', TvDialogKeys(h, keys))
  fails = fails + check('  their events', want, events())
  if i <= 5 then fails = fails + check('  the entry field reads', text, RxWindowQueryText(h, 105))
end
fails = fails + check('  the list box selection the keys moved', '9', selected(102))
/* a letter moves to the next item beginning with it: from apple 1, c to cherry 3, then b to
   banana 5 */
fails = fails + check('  and the one letters moved to', 5, selected(103))

/* Enter (Return or the keypad's) in a dialog presses the focused push button, else the
   default one; Escape is the Cancel command. From the entry field: focus | keys | events */
n.1 = '105|newline|COMMAND 2'
n.2 = '105|enter|COMMAND 2'
n.3 = '105|tab newline|COMMAND 1'
n.4 = '105|esc|COMMAND 2'
n.5 = '105|ctrl newline|'
n.0 = 5
do i = 1 to n.0
  parse var n.i id '|' keys '|' want
  call TvDialogClick h, id
  call events
  fails = fails + check('keys' keys 'from control' id, '', TvDialogKeys(h, keys))
  fails = fails + check('  their events', want, events())
end

/* with a second dialog open (the active one), keys and clicks still go to the dialog they
   are meant for */
h2 = opendlg('fruit.dlg')
fails = fails + check('keys while another dialog is open', '', TvDialogKeys(h, 'ctrl f10'))
fails = fails + check('  went to this one', 'COMMAND 77', events())
fails = fails + check('a click while another dialog is open', '', TvDialogClick(h, 1))
fails = fails + check('  went to this one', 'COMMAND 1', events())
fails = fails + check('  none to the other', '', TvDialogEvent(h2, 0))
call TvDialogClose h2

/* errors, each saying what is wrong; nothing is typed or clicked */
e.1 = 'TvDialogClick(h, 3) => Error clicking: control 3 is disabled'
e.2 = 'TvDialogClick(h, 4) => Error clicking: control 4 is hidden'
e.3 = 'TvDialogClick(h, 104) => Error clicking: control 104 is a static text or frame, which takes no click'
e.4 = 'TvDialogClick(h, 999) => Error clicking: the dialog has no control 999'
e.5 = 'TvDialogClick(h, 103, 31) => Error clicking: item 31 is out of range: list box 103 has 30 items'
e.6 = 'TvDialogClick(h, 103, 0) => Error clicking: the item ''0'' is no number from 1'
e.7 = 'TvDialogClick(h, 103, -1) => Error clicking: the item ''-1'' is no number from 1'
e.8 = 'TvDialogClick(h, 1, 1) => Error clicking: control 1 is no list box: it has no items to click'
e.9 = 'TvDialogClick(h, 101, 1, ''TRIPLE'') => Error clicking: how is DOUBLE, CTRL or SHIFT, not ''TRIPLE'''
e.10 = 'TvDialogClick(h, ''ok'') => Error clicking: the control id ''ok'' is no number'
e.11 = 'TvDialogClick(123456, 1) => Error clicking: no dialog 123456 is open'
e.12 = 'TvDialogClick(h''x'', 1) => Error clicking: no dialog' h'x is open'
e.13 = 'TvDialogKeys(h, ''tab pear'') => Error typing keys: ''pear'' is no key word'
e.14 = 'TvDialogKeys(h, ''tab ctrl'') => Error typing keys: ''ctrl'' is followed by no key'
e.15 = 'TvDialogKeys(h, ''alt "x"'') => Error typing keys: ''alt'' is followed by quoted text, not a key word'
e.16 = 'TvDialogKeys(h, ''tab "pear'') => Error typing keys: the quoted text ''"pear'' has no closing quote'
e.17 = 'TvDialogKeys(h, ''é'') => Error typing keys: ''é'' is no key word: quote text to type it'
e.18 = 'TvDialogKeys(h, ''"a'' || ''09''x || ''b"'') => Error typing keys: the quoted text holds a control character'
e.19 = 'TvDialogKeys(123456, ''tab'') => Error typing keys: no dialog 123456 is open'
e.20 = 'TvDialogSelected(h, 105, ''s.'') => Error reading selection: control 105 is no list box'
e.21 = 'TvDialogSelected(h, 999, ''s.'') => Error reading selection: the dialog has no control 999'
e.22 = 'TvDialogSelected(123456, 101, ''s.'') => Error reading selection: no dialog 123456 is open'
e.23 = 'TvDialogClick(h, 5) => Error clicking: control 5 is covered there by another window'
e.0 = 23
do i = 1 to e.0
  parse var e.i expr ' => ' want
  interpret 'got =' expr
  fails = fails + check(expr, want, got)
end
fails = fails + check('  nothing was typed or clicked', '', events())
fails = fails + check('  the selection is as it was', '9', selected(102))

/* incorrect calls */
x.1 = 'TvDialogClick(' || h || ')'
x.2 = 'TvDialogClick(' || h || ', 1, 1, "DOUBLE", 5)'
x.3 = 'TvDialogClick(, 1)'
x.4 = 'TvDialogKeys(' || h || ')'
x.5 = 'TvDialogKeys(' || h || ', "")'
x.6 = 'TvDialogSelected(' || h || ', 101)'
x.7 = 'TvDialogSelected(' || h || ', 101, "")'
x.0 = 7
do i = 1 to x.0
  fails = fails + check(x.i, 40, try(x.i))
end

/* an empty selection reads as none, and a closed dialog is no dialog */
s.0 = 5; s.1 = 'old'
call TvProbeSend TvProbeChild(h, 101), 356, -1, 0   /* LM_SELECTITEM LIT_NONE: none selected */
call drain
fails = fails + check('no item selected', '', TvDialogSelected(h, 101, 's.'))
fails = fails + check('  count', 0, s.0)
call TvDialogClose h
fails = fails + check('a closed dialog', 'Error clicking: no dialog' h 'is open', TvDialogClick(h, 1))
exit fails > 0

/* events(): the events queued so far, joined by commas (none waited for: each call answers
   once the dialog has handled what it made) */
events: procedure expose h
list = ''
do forever
  ev = TvDialogEvent(h, 0)
  if ev == '' then leave
  list = list','ev
end
return substr(list, 2)

drain: procedure expose h
do while TvDialogEvent(h, 0) \== ''; end
return

/* selected(id): the list box's selected positions, blank-separated */
selected: procedure expose h
parse arg id
call TvDialogSelected h, id, 'sel.'
list = ''
do i = 1 to sel.0
  list = list sel.i
end
return strip(list)
