/* 1,000,000 RxGetGlobal and RxSetGlobal calls against 1,000,000 calls of an empty package
   function (TvProbeNothing, from the tests' probe package), with the same arguments. The
   figures have the REXX loop's own cost taken out. regutil has no shared globals to compare
   with. Also prints the process's resident size before and after the reads: a million reads
   of one global must not grow it. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
call rxfuncadd 'TvProbeNothing', 'TolvanesProbe', 'TvProbeNothing'
n = 1000000
name = 'bench'random(1, 99999)
call RxSetGlobal name, 'a value of some length'
call TvProbeNothing name

/* Each figure is the best of three runs: the machine may be busy with other work. */
loop = 1e9; empty = 1e9; empty2 = 1e9; get = 1e9; set = 1e9
rss0 = Rss()
do 3
  call time 'R'
  do i = 1 to n; x = 'bench'; end
  loop = min(loop, time('E'))
  call time 'R'
  do i = 1 to n; x = TvProbeNothing(name); end
  empty = min(empty, time('E'))
  call time 'R'
  do i = 1 to n; x = TvProbeNothing(name, 'a value of some length'); end
  empty2 = min(empty2, time('E'))
  call time 'R'
  do i = 1 to n; x = RxGetGlobal(name); end
  get = min(get, time('E'))
  call time 'R'
  do i = 1 to n; x = RxSetGlobal(name, 'a value of some length'); end
  set = min(set, time('E'))
end
rss1 = Rss()
empty = empty - loop; empty2 = empty2 - loop; get = get - loop; set = set - loop
long = copies('x', 100000)
call time 'R'
do i = 1 to 10000; x = RxGetGlobal(name'.long'); end
call RxSetGlobal name'.long', long
call time 'R'
do i = 1 to 10000; x = RxGetGlobal(name'.long'); end
getlong = time('E')

say '1,000,000 calls each, the loop''s own cost taken out'
say '  empty package call, one argument   ' format(empty * 1e6 / n, 3, 3) 'us'
say '  empty package call, two arguments  ' format(empty2 * 1e6 / n, 3, 3) 'us'
say '  RxGetGlobal                        ' format(get * 1e6 / n, 3, 3) 'us   ' format(get / empty, 2, 2) 'x the empty call'
say '  RxSetGlobal                        ' format(set * 1e6 / n, 3, 3) 'us   ' format(set / empty2, 2, 2) 'x the empty call'
say '  RxGetGlobal of 100,000 bytes        ' format(getlong * 1e6 / 10000, 3, 3) 'us (10,000 calls)'
say '  resident size before/after 3,000,000 reads and sets' rss0 'kB /' rss1 'kB'
exit 0

Rss: procedure
  f = '/proc/self/status'
  rss = '?'
  do 100
    line = linein(f)
    if stream(f, 's') \= 'READY' then leave
    parse var line key ':' amount
    if key = 'VmRSS' then rss = word(amount, 1)
  end
  call stream f, 'c', 'close'
  return rss
