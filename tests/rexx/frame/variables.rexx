/* Variables set, fetched and scanned through the frame's helpers (the probe package). */
fails = 0
probes = 'TvProbeSet TvProbeFetch TvProbeItem TvProbeScan TvProbeFetchItems TvProbeResult TvProbeHwnd'
do i = 1 to words(probes)
  call rxfuncadd word(probes, i), 'TolvanesProbe', word(probes, i)
end

/* Set: names are upper-cased symbols, tails resolve as in a clause. */
call TvProbeSet 'abc.3', 'three'
fails = fails + check('set abc.3 sets ABC.3', 'three', abc.3)
call TvProbeSet 'plain', 'p'
fails = fails + check('set a simple variable', 'p', PLAIN)
name = 'joe'
call TvProbeSet 'd.1.name', 'resolved'
fails = fails + check('tail part NAME resolves to its value', 'resolved', d.1.name)
call TvProbeSet 'v', 'a'||'00'x||'b'
fails = fails + check('a value keeps its zero byte when set', 'a'||'00'x||'b', v)

/* Fetch: a value, an unset variable (its own name), a bad name (empty). */
q.7 = 'seven'
fails = fails + check('fetch q.7', 'seven', TvProbeFetch('q.7'))
fails = fails + check('fetch unset s.7 gives its name', 'S.7', TvProbeFetch('s.7'))
fails = fails + check('fetch with a resolved tail', 'resolved', TvProbeFetch('D.1.NAME'))
fails = fails + check('fetch a name that is not a symbol', '', TvProbeFetch('1bad name'))

/* The stem naming rule: the tail is appended to the stem as written. */
fails = fails + check('item 3 of abc.', 'x', TvProbeItem('abc.', 3, 'x'))
fails = fails + check('ABC.3 set', 'x', abc.3)
fails = fails + check('item 3 of abc', 'y', TvProbeItem('abc', 3, 'y'))
fails = fails + check('ABC3 set', 'y', abc3)
long = copies('L', 300)'.'
fails = fails + check('a 300-character stem name works', 'z', TvProbeItem(long, 12, 'z'))
fails = fails + check('and the variable is there', 'z', value(long'12'))

/* Batched fetch in chains of two, unset items as their names. */
f.1 = 'one'; f.2 = 'two'; f.4 = 'four'
fails = fails + check('fetch items 1..5', 'one|two|F.3|four|F.5', TvProbeFetchItems('f.', 5))

/* Results across the interpreter buffer's size. */
sizes = '0 1 255 256 257 4000 100000'
do i = 1 to words(sizes)
  n = word(sizes, i)
  fails = fails + check('result of' n 'bytes', n, length(TvProbeResult(n)))
end
fails = fails + check('HwndFromArg through a call', 418, TvProbeHwnd('frame ?HWND1a2'))

call scanner
exit fails > 0

/* A scan in a procedure with known variables: every one exactly once, and the writes made
   after the scan do not show up in it. */
scanner: procedure expose fails
  a = 1; b.1 = 'x'; b.y = 'why'; c = ''
  call TvProbeScan 'out.'
  fails = fails + check('scan count (A B.1 B.Y C FAILS)', 5, out.0)
  got = ''
  do i = 1 to out.0
    got = got out.i
  end
  fails = fails + check('scan saw each variable once', 1, ,
    wordpos('A=1', got) > 0 & wordpos('B.1=x', got) > 0 & wordpos('B.Y=why', got) > 0 ,
    & wordpos('C=', got) > 0 & pos('OUT.', got) = 0)
  fails = fails + check('scan of a pool without variables', 0, empty())
  return

empty: procedure
  call TvProbeScan 'e.'
  return e.0
