/* RxStemCopy and RxVarDump. Each case runs in a procedure of its own, so its variables (and
   the exposed FAILS, and RESULT once a call has set it) are the only ones in the pool. */
fails = 0
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
call plain_copy
call exact_tails
call defaults_first
call prefix_without_period
call copy_into_itself
call no_match
call dump_two
call dump_without_period
call dump_many
call incorrect
exit fails > 0

plain_copy: procedure expose fails
  a.1 = 'one'; a.2 = 'two'; a.0 = 2; b.x = 'kept'; b.1 = 'old'
  call RxStemCopy 'a.', 'b.'
  fails = fails + check('A. to B. copies items and count', 'one two 2', b.1 b.2 b.0)
  fails = fails + check('B.x without a counterpart keeps its value', 'kept', b.x)
  fails = fails + check('and the source is unchanged', 'one two 2', a.1 a.2 a.0)
  return

exact_tails: procedure expose fails
  t = 'bob'; a.t = 'lower tail'
  u = 'x y'; a.u = 'blank in tail'
  name = 'NAME'; v = 'name'; a.v = 'tail equal to a variable'
  a.name = 'upper NAME'
  call RxStemCopy 'a.', 'c.'
  fails = fails + check('a tail from data keeps its case', 'lower tail', c.t)
  fails = fails + check('a tail with a blank', 'blank in tail', c.u)
  fails = fails + check('a tail equal to a variable''s name', 'tail equal to a variable', c.v)
  fails = fails + check('and the upper-case one apart', 'upper NAME', c.name)
  fails = fails + check('nothing stray under C.BOB', 'C.BOB', value('C.BOB'))
  tvtail = 'mine'; w = 'a,b'; a.w = 'comma'
  call RxStemCopy 'a.', 'e.'
  fails = fails + check('a tail of any characters, with TVTAIL in use', 'comma mine', ,
    e.w tvtail)
  call RxVarDump 'd.'
  left = ''
  do i = 1 to d.0
    if left(d.i.name, 6) == 'TVTAIL' & d.i.name \== 'TVTAIL' then left = d.i.name
  end
  fails = fails + check('no helper variable is left behind', '', left)
  return

defaults_first: procedure expose fails
  a. = 'dflt'; a.1 = 'one'; a.2 = 'two'
  d.5 = 'gone'
  call RxStemCopy 'A.', 'D.'
  fails = fails + check('a default is copied with the items', 'one two dflt', d.1 d.2 d.77)
  fails = fails + check('the target stem takes the source''s default', 'dflt', d.5)
  return

prefix_without_period: procedure expose fails
  a = 'simple'; abc = 'longer'; a.1 = 'item'; xa = 'other'
  call RxStemCopy 'a', 'z'
  fails = fails + check("'A' copies A, ABC and A.1 to Z, ZBC and Z.1", 'simple longer item', ,
    z zbc z.1)
  fails = fails + check("and leaves XA alone", 'ZA', value('ZA'))
  return

copy_into_itself: procedure expose fails
  a.1 = 'one'; a.2 = 'two'; a.0 = 2
  call RxStemCopy 'a.', 'a.old.'
  fails = fails + check("A. to A.OLD. ends, copying what was there", 'one two 2', ,
    a.old.1 a.old.2 a.old.0)
  k = 'OLD.OLD.1'
  fails = fails + check("and copies no copy", 'A.OLD.OLD.1', a.k)
  return

no_match: procedure expose fails
  x = 1; y.1 = 2
  call RxStemCopy 'nothing.', 'q.'
  call RxVarDump 'd.'
  got = ''
  do i = 1 to d.0
    got = got d.i.name
  end
  fails = fails + check('a prefix that matches nothing changes nothing', 'FAILS RESULT X Y.1', ,
    sorted(got))
  return

dump_two: procedure expose fails
  x = 'ex'; y = 'a'||'00'x||'b'
  call RxVarDump 'out.'
  got = ''
  do i = 1 to out.0
    if out.i.name \== 'FAILS' then got = got out.i.name'='c2x(out.i.value)
  end
  fails = fails + check('dump of X and Y: count (and FAILS)', 3, out.0)
  fails = fails + check('dump of X and Y: names and values whole', 'X=6578 Y=610062', sorted(got))
  return

dump_without_period: procedure expose fails
  only = 1
  call RxVarDump 'D'
  k = 1 + (d1.name == 'FAILS')
  fails = fails + check("stem 'D' gives D0, D1.NAME, D1.VALUE", '2 ONLY 1', d0 value('D'k'.NAME') value('D'k'.VALUE'))
  return

dump_many: procedure expose fails
  do i = 1 to 5000
    v.i = i
  end
  call RxVarDump 'd.'
  seen = 0
  do i = 1 to d.0
    if left(d.i.name, 2) == 'V.' then seen = seen + (substr(d.i.name, 3) == d.i.value)
  end
  fails = fails + check('5,000 items, I and FAILS all listed', 5002 5000, d.0 seen)
  return

incorrect: procedure expose fails
  bad.1 = "RxStemCopy('a.')"
  bad.2 = "RxStemCopy('a.', )"
  bad.3 = "RxStemCopy(, 'b.')"
  bad.4 = "RxStemCopy('', 'b.')"
  bad.5 = "RxStemCopy('a.', 'b.', 'c.')"
  bad.6 = "RxVarDump()"
  bad.7 = "RxVarDump('')"
  bad.8 = "RxVarDump('d.', 'e.')"
  do i = 1 to 8
    fails = fails + check('incorrect call' bad.i, 40, try(bad.i))
  end
  return

/* The words of a text in ascending order. */
sorted: procedure
  parse arg text
  s.0 = words(text)
  do i = 1 to s.0
    s.i = word(text, i)
  end
  call RxSort 's.'
  out = ''
  do i = 1 to s.0
    out = out s.i
  end
  return strip(out)
