/* RxRead, RxWrite and RxLineCount: what a line is, round trips, counts, failures. */
fails = 0
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
lf = '0a'x; cr = '0d'x

/* contents of a file; count and lines RxRead stores, joined by '|' */
c.1 = 'a'lf'b'lf;           want.1 = 2 'a|b';     what.1 = 'two lines'
c.2 = 'a'lf'b';             want.2 = 2 'a|b';     what.2 = 'a last line without a line end is kept'
c.3 = '';                   want.3 = 0 '';        what.3 = 'an empty file'
c.4 = 'a'lf||lf'c'lf;       want.4 = 3 'a||c';    what.4 = 'an empty line in the middle'
c.5 = 'a'cr||lf'b'cr||lf;   want.5 = 2 'a|b';     what.5 = 'CR LF line ends'
c.6 = 'x'cr'y'lf;           want.6 = 1 'x'cr'y';  what.6 = 'a carriage return inside a line stays'
c.7 = lf;                   want.7 = 1 '';        what.7 = 'one empty line'
c.8 = 'z'||'00'x'z'lf'q';   want.8 = 2 'z'||'00'x'z|q'; what.8 = 'a zero byte reaches the variable'
c.9 = 'a'lf'b'cr;           want.9 = 2 'a|b'cr;   what.9 = 'a lone carriage return at the end is data'
c.0 = 9
do i = 1 to c.0
  file = 'case'i'.txt'
  call put file, c.i
end
do i = 1 to c.0
  file = 'case'i'.txt'
  drop s.
  s.9 = 'sentinel'
  call RxRead 's.', file
  got = ''
  do k = 1 to s.0
    got = got || s.k
    if k < s.0 then got = got'|'
  end
  parse var want.i n text
  fails = fails + check(what.i': RxRead', n text, s.0 got)
  fails = fails + check(what.i': RxLineCount', n, RxLineCount(file))
  fails = fails + check(what.i': items beyond the count stay', 'sentinel', s.9)
end

/* A 100,000-character line is one item, and goes back out whole. */
long = copies('0123456789', 10000)
call put 'long.txt', long || lf
call RxRead 'l.', 'long.txt'
fails = fails + check('a 100,000-character line is one item', 1 100000, l.0 length(l.1))
fails = fails + check('and its bytes are all there', long, l.1)
call RxWrite 'l.', 'long2.txt'
fails = fails + check('it writes back unchanged', long || lf, charin('long2.txt', 1, 200000))

/* 70,000 lines: counts and indexes are not 16-bit. */
do i = 1 to 70000
  big.i = 'line' i
end
big.0 = 70000
call RxWrite 'big.', 'big.txt'
fails = fails + check('70,000 lines counted', 70000, RxLineCount('big.txt'))
drop big.
call RxRead 'big.', 'big.txt'
fails = fails + check('70,000 lines read', '70000|line 1|line 65536|line 70000', ,
  big.0'|'big.1'|'big.65536'|'big.70000)

/* RxWrite: exactly stem.0 lines, each ended by a line feed, bytes whole. */
w.0 = 3; w.1 = 'one'; w.2 = ''; w.3 = 'a'||'00'x||'b'; w.4 = 'not written'
call RxWrite 'w.', 'w.txt'
fails = fails + check('RxWrite writes stem.0 lines', 'one'lf||lf'a'||'00'x||'b'lf, ,
  charin('w.txt', 1, 100))
call stream 'w.txt', 'c', 'close'
drop v.
v.0 = 2; v.1 = 'set'
call RxWrite 'v.', 'v.txt'
fails = fails + check('an unset item is written as its name', 'set'lf'V.2'lf, charin('v.txt', 1, 100))
call stream 'v.txt', 'c', 'close'
e.0 = 0
call RxWrite 'e.', 'w.txt'
fails = fails + check('stem.0 = 0 empties an existing file', 0, stream('w.txt', 'c', 'query size'))
drop u.
call RxWrite 'u.', 'u.txt'
fails = fails + check('an unset count writes an empty file', 0, stream('u.txt', 'c', 'query size'))

/* Round trip of a stem through a file, and stem names as the caller wrote them. */
r.0 = 4; r.1 = ' lead'; r.2 = 'trail '; r.3 = 'x'cr'y'; r.4 = copies('z', 5000)
call RxWrite 'r.', 'r.txt'
drop q.
call RxRead 'q.', 'r.txt'
fails = fails + check('round trip', r.0 r.1'|'r.2'|'r.3'|'r.4, q.0 q.1'|'q.2'|'q.3'|'q.4)
call RxRead 'plain', 'case1.txt'
fails = fails + check('a stem without a period gives simple variables', '2 a b', plain0 plain1 plain2)
y = 'in'
call RxRead 'x.y.', 'case1.txt'
fails = fails + check('x.y. with Y set names X.in.', '2 a b', x.y.0 x.y.1 x.y.2)
call RxRead 'lower.', 'case1.txt'
fails = fails + check('a lower-case stem name', '2 a', LOWER.0 LOWER.1)

/* Old-style names go through the drive mapping. */
here = directory()
old = 'C:' || translate(here, '\', '/') || '\case1.txt'
fails = fails + check('an old-style name: RxLineCount' old, 2, RxLineCount(old))

/* Incorrect calls answer 40 (REXX error 40) and change nothing. */
call put 'there.txt', 'x'lf
bad.1 = "RxRead('s.', 'missing.txt')"
bad.2 = "RxRead('s.', '.')"
bad.3 = "RxRead('s.')"
bad.4 = "RxRead(, 'there.txt')"
bad.5 = "RxRead('', 'there.txt')"
bad.6 = "RxRead('s.', 'there.txt', 'x')"
bad.7 = "RxLineCount('missing.txt')"
bad.8 = "RxLineCount('.')"
bad.9 = "RxLineCount()"
bad.10 = "RxLineCount('there.txt', 'x')"
bad.11 = "RxLineCount('')"
bad.12 = "RxWrite('w.', 'nosuchdir/x.txt')"
bad.13 = "RxWrite('w.', '.')"
bad.14 = "RxWrite('w.')"
bad.15 = "RxWrite(, 'x.txt')"
bad.16 = "RxLineCount('Q:\x.txt')"
do i = 1 to 16
  fails = fails + check('incorrect call' bad.i, 40, try(bad.i))
end
fails = fails + check('a failed read left the stem alone', 'sentinel', s.9)
full.0 = 2; full.1 = 'x'; full.2 = 'y'
fails = fails + check('a write that cannot be completed (full disk)', 40, write_full())
exit fails > 0

/* A file of exactly these bytes, replacing what was there. */
put: procedure
  parse arg file, bytes
  call stream file, 'c', 'open write replace'
  call charout file, bytes
  call stream file, 'c', 'close'
  return

/* RxWrite of FULL. to a device that is always full: the REXX error number, or 'ok'. */
write_full:
  signal on syntax name write_full.failed
  call RxWrite 'full.', '/dev/full'
  return 'ok'
write_full.failed:
  return rc

