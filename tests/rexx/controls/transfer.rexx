/* Whole list boxes to and from stems and files. */
fails = 0
h = opendlg()
call probe
lb = TvProbeChild(h, 101)
LM_DELETEALL = 366

/* to a stem: an empty list sets only the count; older items above the count stay */
all.4 = 'older'
call RxListBoxToStem h, 101, 'all.'
fails = fails + check('empty list: count', 0, all.0)
call put 'x y z'
call RxListBoxToStem h, 101, 'all.'
fails = fails + check('three items', '3 x y z older', all.0 all.1 all.2 all.3 all.4)
call RxListBoxToStem h, 101, 'list'
fails = fails + check('a stem name without a period', '3 x z', list0 list1 list3)

/* from a stem: element 2 of two lines gives its first line; an unset element its name */
drop in.
in.0 = 2; in.1 = 'one'; in.2 = 'two' || '0a'x || 'second line'
call clear
call RxListBoxFromStem h, 101, 'in.'
fails = fails + check('first lines only', 'one|two', items())
drop in.
in.0 = 3; in.1 = 'a'; in.3 = 'c'
call clear
call RxListBoxFromStem h, 101, 'in.'
fails = fails + check('an unset element', 'a|IN.2|c', items())
call clear
call RxAddItemAtIndex h, 101, 0, 'B'
drop in.
in.0 = 2; in.1 = 'A'; in.2 = 'C'
call RxListBoxFromStem h, 101, 'in.', 'Descending'
fails = fails + check('descending into B', 'C|B|A', items())
call clear
call RxListBoxFromStem h, 101, 'in.', ' a '
fails = fails + check('ascending (a, trimmed)', 'A|C', items())
do bad = 1 to 3
  in.0 = word('0 -4 x', bad)
  call clear
  call RxListBoxFromStem h, 101, 'in.'
  fails = fails + check('count' in.0 'inserts nothing', '', items())
end

/* files: CR LF or LF line ends, a last line without one, a Ctrl-Z at the end (the scratch
   folder stays between runs, so every file is made anew) */
address system 'rm -f crlf.txt eof.txt long.txt out.txt target.txt link.txt zero'

call charout 'crlf.txt', 'alpha' || '0d0a'x || 'beta' || '0d0a'x || 'gamma'
call charout 'crlf.txt'
call clear
call RxListBoxFromFile h, 101, 'crlf.txt'
fails = fails + check('CR LF file, last line without end', 'alpha|beta|gamma', items())
call charout 'eof.txt', 'one' || '0a'x || '0d'x || 'mid' || '0a'x || '1a'x
call charout 'eof.txt'
call clear
call RxListBoxFromFile h, 101, 'eof.txt'
fails = fails + check('Ctrl-Z as the last byte is no text; CR elsewhere stays', 'one|' || '0d'x || 'mid', items())
long = copies('L', 9000)
call lineout 'long.txt', long
call lineout 'long.txt', ''
call lineout 'long.txt', 'after'
call lineout 'long.txt'
call clear
call RxListBoxFromFile h, 101, 'long.txt'
fails = fails + check('a 9,000-character line is one item; an empty line an item', long'||after', items())
call clear
fails = fails + check('a file that does not exist', '', RxListBoxFromFile(h, 101, 'nowhere.txt'))
fails = fails + check('  inserts nothing', '', items())
call clear
fails = fails + check('a device is no text file', '', RxListBoxFromFile(h, 101, '/dev/zero'))
fails = fails + check('  inserts nothing', '', items())
call lineout 'zero', 'not this one'
call lineout 'zero'
fails = fails + check('a name holding a zero byte', '', RxListBoxFromFile(h, 101, 'zero'||'00'x||'.txt'))
fails = fails + check('  names no file', '', items())

/* to a file and back */
call put 'red green blue'
call RxListBoxToFile h, 101, 'out.txt'
fails = fails + check('written with line feeds', 'red' || '0a'x || 'green' || '0a'x || 'blue' || '0a'x, charin('out.txt', 1, 100))
call stream 'out.txt', 'c', 'close'
call clear
call RxListBoxFromFile h, 101, 'out.txt'
fails = fails + check('and read back', 'red|green|blue', items())
call clear
call RxListBoxToFile h, 101, 'out.txt'
fails = fails + check('an empty list box leaves an empty file', 0, stream('out.txt', 'c', 'query size'))
call put 'new'
fails = fails + check('a folder that is not there', '', RxListBoxToFile(h, 101, 'nofolder/x.txt'))
fails = fails + check('  writes nothing', '', stream('nofolder/x.txt', 'c', 'query exists'))
/* through a link the target is replaced and the link stays */
call lineout 'target.txt', 'old'
call lineout 'target.txt'
address system 'ln -sf target.txt link.txt'
call RxListBoxToFile h, 101, 'link.txt'
fails = fails + check('the link target gets the items', 'new', linein('target.txt'))
call stream 'target.txt', 'c', 'close'
address system 'test -L link.txt'
fails = fails + check('  the link is still a link', 0, rc)

bad.1 = 'RxListBoxToStem('h', 101)'
bad.2 = 'RxListBoxToStem('h', 101, "")'
bad.3 = 'RxListBoxFromStem('h', 999, "in.")'
bad.4 = 'RxListBoxToFile(, 101, "x")'
bad.5 = 'RxListBoxFromFile('h', 101)'
bad.0 = 5
do i = 1 to bad.0
  fails = fails + check(bad.i, 40, try(bad.i))
end
call TvDialogClose h
if fails > 0 then exit 1
say 'all passed'
exit 0

clear:
  call TvProbeSend lb, LM_DELETEALL
  return
put:
  parse arg words
  call clear
  do w = 1 to words(words)
    call RxAddItemAtIndex h, 101, 0, word(words, w)
  end
  return
items:
  call RxListBoxToStem h, 101, 'got.'
  out = ''
  do k = 1 to got.0
    out = out || '|' || got.k
  end
  return substr(out, 2)
