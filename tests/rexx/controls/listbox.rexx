/* List box items: count, selection, positions, insertion orders, search, scrolling and texts
   as item handles, on a dialog's list box with no display. */
fails = 0
h = opendlg()
call probe
lb = TvProbeChild(h, 101)
LM_SELECTITEM = 356; LM_DELETEALL = 366; LM_SETTOPINDEX = 354; LM_QUERYTOPINDEX = 365
LM_SETITEMHANDLE = 361

fails = fails + check('empty count', 0, RxGetListBoxCount(h, 101))
fails = fails + check('count of the window itself (empty id)', 0, RxGetListBoxCount(lb, ''))
fails = fails + check('a control id that names no child', 40, try('RxGetListBoxCount('h', 999)'))
fails = fails + check('nothing selected', '', RxGetItemFromListBox(h, 101))
fails = fails + check('three arguments', 40, try('RxGetItemFromListBox('h', 101, 1)'))
fails = fails + check('an empty control id with two arguments', 40, try('RxGetItemFromListBox('h', "")'))

/* insertion: list before | position | text | answer | list after */
ins.1 = 'B/D|-1|C|2|B/C/D'
ins.2 = 'B/D|0|E|3|B/D/E'
ins.3 = 'B/D|1|Z|1|Z/B/D'
ins.4 = 'B/D|2|Z|2|B/Z/D'
ins.5 = 'b/D|-1|c|2|b/c/D'
ins.6 = 'D/B|-2|C|2|D/C/B'
ins.7 = 'B/D|9|Z|-2|B/D'
ins.0 = 7
do i = 1 to ins.0
  parse var ins.i before '|' pos '|' text '|' want '|' after
  call put before
  fails = fails + check('insert' text 'at' pos 'into' before, want, RxAddItemAtIndex(h, 101, pos, text))
  fails = fails + check('  list after', after, items())
end
fails = fails + check('an empty text is refused', 40, try('RxAddItemAtIndex('h', 101, 1, "")'))

/* positions beyond 16 bits reach their own item */
call TvProbeSend lb, LM_DELETEALL
do i = 1 to 70001
  s.i = 'item' i
end
s.0 = 70001
call RxListBoxFromStem h, 101, 's.'
fails = fails + check('70,001 items', 70001, RxGetListBoxCount(h, 101))
fails = fails + check('position 70,000', 'item 70000', RxGetItemFromListBoxAtIndex(h, 101, 70000))
fails = fails + check('insert at 70,000', 70000, RxAddItemAtIndex(h, 101, 70000, 'new'))
fails = fails + check('found at 70,000', 70000, RxSearchItem(h, 101, 'NEW', 1, 'F'))
fails = fails + check('item 4,464 kept its place', 'item 4464', RxGetItemFromListBoxAtIndex(h, 101, 4464))

call put 'first/_/third'
fails = fails + check('position 1', 'first', RxGetItemFromListBoxAtIndex(h, 101, 1))
fails = fails + check('an empty item', '', RxGetItemFromListBoxAtIndex(h, 101, 2))
fails = fails + check('position count + 1', 40, try('RxGetItemFromListBoxAtIndex('h', 101, 4)'))
fails = fails + check('position 0', 40, try('RxGetItemFromListBoxAtIndex('h', 101, 0)'))
call TvProbeSend lb, LM_SELECTITEM, 2, 1
fails = fails + check('the selected item', 'third', RxGetItemFromListBox(h, 101))
long = copies('x', 5000)'end'
call put long
fails = fails + check('an item of 5,003 characters, whole', long, RxGetItemFromListBoxAtIndex(h, 101, 1))

/* search: items | text | start | direction | answer */
srch.1 = 'a/x/b/y/z|X|3|F|2'
srch.2 = 'a/b/c/x/z|X|3|B|4'
srch.3 = 'q/XABCX/r|abc|1|f|2'
srch.4 = 'x/a/a/x/a|x|3|FORWARD|1'
srch.5 = 'x/a/x|x|0|F|0'
srch.6 = 'x/a/y|x|0|B|1'
srch.7 = 'a/b|b|9|F|2'
srch.8 = 'a/b/c|zz|1|F|0'
srch.9 = 'a/b/x|x|1| F|3'
srch.10 = 'x/_/y|y|2|F|3'
srch.11 = 'x/y/'copies('-', 4100)'needle|NEEDLE|1|F|3'
srch.0 = 11
do i = 1 to srch.0
  parse var srch.i list '|' text '|' start '|' dir '|' want
  call put list
  fails = fails + check('search' text 'from' start dir, want, RxSearchItem(h, 101, text, start, dir))
end
call put 'Äx/äx'
fails = fails + check('accented letters as they are', 2, RxSearchItem(h, 101, 'äX', 1, 'F'))

/* scrolling */
call put 'a/b/c/d/e/f/g/h'
call TvProbeSend lb, LM_SETTOPINDEX, 4
fails = fails + check('scroll -2 answers', 'Scrolled', RxScrollListBox(h, 101, -2))
fails = fails + check('then item 3 is the first visible', 2, TvProbeSend(lb, LM_QUERYTOPINDEX))
call TvProbeSend lb, LM_DELETEALL
fails = fails + check('scroll an empty list', '', RxScrollListBox(h, 101, 1))

/* item handles */
call put 'a/b/c'
fails = fails + check('set a handle', 'Item handle set', RxListBoxItemHandle(h, 101, 2, 'abc'))
fails = fails + check('read it back', 'abc', RxListBoxItemHandle(h, 101, 2))
fails = fails + check('a handle never set', '', RxListBoxItemHandle(h, 101, 1))
call TvProbeSend lb, LM_SETITEMHANDLE, 2, 12345
fails = fails + check('a handle the package did not set', '', RxListBoxItemHandle(h, 101, 3))
fails = fails + check('no such item', 'Error setting item handle', RxListBoxItemHandle(h, 101, 9, 'x'))
fails = fails + check('an empty text', 'Item handle set', RxListBoxItemHandle(h, 101, 1, ''))
fails = fails + check('reads back empty', '', RxListBoxItemHandle(h, 101, 1))

/* incorrect calls */
bad.1 = 'RxGetListBoxCount()'
bad.2 = 'RxGetListBoxCount("", 101)'
bad.3 = 'RxGetListBoxCount(12345, 101)'
bad.4 = 'RxSearchItem('h', 101, "a", 1)'
bad.5 = 'RxScrollListBox('h', 101)'
bad.6 = 'RxListBoxItemHandle('h', 101)'
bad.7 = 'RxAddItemAtIndex('h', 101, , "x")'
bad.8 = 'RxGetItemFromListBoxAtIndex('h', 101)'
bad.0 = 8
do i = 1 to bad.0
  fails = fails + check(bad.i, 40, try(bad.i))
end

call TvDialogClose h
if fails > 0 then exit 1
say 'all passed'
exit 0

/* put(items): empties the list box and appends the '/'-separated items ('_' is empty) */
put:
  parse arg list
  call TvProbeSend lb, LM_DELETEALL
  n = 0
  do while list \= ''
    parse var list item '/' list
    n = n + 1
    one.n = item
    if item = '_' then one.n = ''
  end
  one.0 = n
  call RxListBoxFromStem h, 101, 'one.'
  return

items:
  call RxListBoxToStem h, 101, 'all.'
  out = ''
  do k = 1 to all.0
    out = out || '/' || all.k
  end
  return substr(out, 2)
