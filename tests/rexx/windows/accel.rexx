/* Accelerator tables: read into a stem, extended from key descriptions. */
fails = 0
h = opendlg()

/* a frame without a table sets only the count */
q.codepage = 'untouched'
call RxQueryAccelTable h, 'q.'
fails = fails + check('no table: count', 0, q.0)
fails = fails + check('no table: code page untouched', 'untouched', q.codepage)

/* the first table: entries of a frame without one, code page 0 */
drop s.
s.0 = 3
s.1.key = 'ctrl f10'; s.1.id = 101
s.2.key = 'alt x';    s.2.id = 70000
s.3.key = 'shift alt delete'; s.3.id = 'x'
call RxSetAccelTable h, 's.'
call RxQueryAccelTable h, 'q.'
fails = fails + check('three entries', '3 0', q.0 q.codepage)
/* id | options (AF_ flags) | key as one character */
want.1 = '101 18' d2c(41)
want.2 = '4464 33 x'
want.3 = '0 42' d2c(27)
do i = 1 to 3
  fails = fails + check('entry' i, want.i, q.i.id q.i.options q.i.key)
end

/* appending keeps the old entries; a count of 0 re-creates the same table */
drop s.
s.0 = 1; s.1.key = 'f1'; s.1.id = 7
call RxSetAccelTable h, 's.'
s.0 = 0
call RxSetAccelTable h, 's.'
call RxQueryAccelTable h, 'q.'
fails = fails + check('four entries after an append and a count of 0', 4, q.0)
fails = fails + check('the appended one (f1 reads as a blank)', '7 2  ', q.4.id q.4.options q.4.key)

/* counts that are refused, and the calling thread's queue (it has none) */
bad.1 = ' 1'
bad.2 = '-1'
bad.3 = 'x'
bad.4 = '65536'
bad.5 = '99999999999'
bad.0 = 5
do i = 1 to bad.0
  s.0 = bad.i
  fails = fails + check('count "'bad.i'"', 40, tryhere('RxSetAccelTable h, "s."'))
end
s.0 = 65532  /* with the four entries there, one too many for a 16-bit count */
fails = fails + check('a table past 65,535 entries', 40, tryhere('RxSetAccelTable h, "s."'))
s.0 = 1
call RxSetAccelTable 0, 's.'
call RxQueryAccelTable 0, 'z.'
fails = fails + check('frame 0 on a thread without a queue', 0, z.0)
fails = fails + check('two arguments needed', 40, try('RxQueryAccelTable('h')'))
fails = fails + check('a stem is needed', 40, try('RxSetAccelTable('h', "")'))
call TvDialogClose h
if fails > 0 then exit 1
say 'all passed'
exit 0

tryhere:
  signal on syntax name tryhere_caught
  interpret 'call' arg(1)
  return 0
tryhere_caught:
  return rc
