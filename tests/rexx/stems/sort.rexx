/* RxSort: orders, column ranges, the prefix order, counts and incorrect calls. */
fails = 0
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'

/* items (blank-separated; '_' stands for the empty text) | arguments after the stem | result */
case.1 = 'pear Apple banana|           |Apple banana pear'
case.2 = 'pear Apple banana|"D"        |pear banana Apple'
case.3 = '10 9 200|                    |10 200 9'
case.4 = 'x2b y1a|"A", 2, 2            |y1a x2b'
case.5 = 'abcz xbca yaab|"A", 3        |yaab xbca abcz'
case.6 = 'abcd abc _ ab|               |_ ab abc abcd'
case.7 = 'abcd abc _ ab|"D"            |abcd abc ab _'
case.8 = 'b a c|, 1                    |a b c'
case.9 = 'zb ya xc|"descending", 2, 2  |xc zb ya'
case.10 = 'abcdef ab|"A", 5           |ab abcdef'
case.11 = 'qa pb oc|"Ascending", , 1   |oc pb qa'
case.12 = 'b9 a10 c1|"x", 2            |b9 a10 c1'
case.13 = 'Bz az bz|"a"                |Bz az bz'
case.14 = 'xab yaa zac|"A", 2, 3       |yaa xab zac'
case.15 = 'only|"D"                    |only'
case.16 = 'xb ya|"A", 0, 1             |xb ya'
case.0 = 16
do i = 1 to case.0
  parse var case.i items '|' args '|' want
  drop s.
  s.0 = words(items)
  do k = 1 to s.0
    s.k = word(items, k)
    if s.k = '_' then s.k = ''
  end
  s.9 = 'sentinel'
  interpret 'call RxSort "s."' || left(',', strip(args) \= '') strip(args)
  got = ''
  do k = 1 to s.0
    if s.k == '' then got = got '_'
    else got = got s.k
  end
  fails = fails + check('RxSort' items 'with ('strip(args)')', strip(want), strip(got))
end
fails = fails + check('items beyond the count stay', 'sentinel', s.9)

/* Unset items sort as their names; an unset count sorts nothing. */
drop u.
u.0 = 3; u.1 = 'V.9'; u.3 = 'A'
call RxSort 'u.'
fails = fails + check('an unset item sorts as its name', 'A U.2 V.9', u.1 u.2 u.3)
drop n.
n.1 = 'b'; n.2 = 'a'
call RxSort 'n.'
fails = fails + check('an unset count changes nothing', 'b a', n.1 n.2)
n.0 = 'x'
call RxSort 'n.'
fails = fails + check('a count that is no number changes nothing', 'b a', n.1 n.2)

/* The stem as written: simple variables, a resolved tail, zero bytes kept. */
p0 = 2; p1 = 'b'; p2 = 'a'
call RxSort 'p'
fails = fails + check('a stem without a period', 'a b', p1 p2)
t = 'in'
x.t.0 = 2; x.t.1 = 'b'; x.t.2 = 'a'
call RxSort 'x.t.'
fails = fails + check('x.t. with T set', 'a b', x.t.1 x.t.2)
z.0 = 2; z.1 = 'a'||'00'x||'b'; z.2 = 'a'||'00'x||'a'
call RxSort 'z.'
fails = fails + check('zero bytes compare and stay', 'a'||'00'x||'a a'||'00'x||'b', z.1 z.2)

long.0 = 3; long.1 = copies('b', 300); long.2 = copies('a', 5000)'y'; long.3 = copies('a', 5000)'x'
call RxSort 'long.'
fails = fails + check('long values sort whole and come back whole', ,
  'a 5001 x|a 5001 y|b 300 b', left(long.1, 1) length(long.1) right(long.1, 1)'|' ,
  || left(long.2, 1) length(long.2) right(long.2, 1)'|'left(long.3, 1) length(long.3) right(long.3, 1))

/* 70,000 items: counts are not 16-bit; the result is ordered throughout. */
big.0 = 70000
do i = 1 to 70000
  big.i = right(70001 - i, 6, '0')
end
call RxSort 'big.'
ok = 1
do i = 2 to 70000 while ok
  j = i - 1
  ok = big.j << big.i
end
fails = fails + check('70,000 items sorted', '000001 070000 1', big.1 big.70000 ok)

/* Only an absent stem is an incorrect call. */
fails = fails + check('no arguments', 40, try('RxSort()'))
fails = fails + check('an empty stem name', 40, try("RxSort('', 'A')"))
fails = fails + check('an omitted stem name', 40, try("RxSort(, 'A')"))
exit fails > 0
