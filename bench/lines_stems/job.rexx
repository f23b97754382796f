/* One timed job of the lines and stems benchmark, in a process of its own:
     regina job.rexx <work> <who> <data folder>
   who is ours, regutil or loop. The stem a job needs is built first with RxRead, untimed.
   Prints: seconds, the resident size before the job (the stem and the interpreter) and the
   peak during it, in kilobytes. */
parse arg work who dir .
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
if who = 'regutil' then do
  call RxFuncAdd 'SysLoadFuncs', 'regutil', 'SysLoadFuncs'
  call SysLoadFuncs
end
lines = dir'/lines.txt'
keys = dir'/keys.txt'
out = dir'/out.'who'.txt'

select
  when work = 'sort' | work = 'sortcols' then call RxRead 's.', keys
  when work = 'write' | work = 'copy' then call RxRead 's.', lines
  when work = 'dump' then call RxRead 's.', dir'/dump.txt'
  when work = 'writebig' then do  /* 300 items of 1 MB */
    s.0 = 300
    item = copies('b', 1048576)
    do i = 1 to s.0; s.i = item; end
    drop item
  end
  otherwise nop
end
if work = 'dump' then do  /* 100,000 variables of their own names */
  do i = 1 to s.0
    call value s.i, i
  end
  drop s.
end
base = memory('VmRSS:')
call charout '/proc/self/clear_refs', '5'
call charout '/proc/self/clear_refs'
call time 'R'
select
  when work = 'sort' & who = 'ours' then call RxSort 's.'
  when work = 'sort' & who = 'regutil' then call SysStemSort 's.'
  when work = 'sortcols' & who = 'ours' then call RxSort 's.', 'A', 5, 12
  when work = 'sortcols' & who = 'regutil' then call SysStemSort 's.', 'A', 'C', , , 5, 12
  when work = 'read' & who = 'ours' then call RxRead 's.', lines
  when work = 'read' & who = 'regutil' then call RegStemRead lines, 's.'
  when work = 'read' & who = 'loop' then do
    n = 0
    do while lines(lines) > 0
      n = n + 1
      s.n = linein(lines)
    end
    s.0 = n
  end
  when (work = 'write' | work = 'writebig') & who = 'ours' then call RxWrite 's.', out
  when (work = 'write' | work = 'writebig') & who = 'regutil' then call RegStemWrite out, 's.'
  when (work = 'write' | work = 'writebig') & who = 'loop' then do
    do i = 1 to s.0
      call lineout out, s.i
    end
    call lineout out
  end
  when work = 'count' & who = 'ours' then n = RxLineCount(lines)
  when work = 'count' & who = 'loop' then do
    n = 0
    do while lines(lines) > 0
      call linein lines
      n = n + 1
    end
  end
  when work = 'copy' & who = 'ours' then call RxStemCopy 's.', 't.'
  when work = 'copy' & who = 'regutil' then call SysStemCopy 's.', 't.'
  when work = 'copy' & who = 'loop' then do i = 0 to s.0
    t.i = s.i
  end
  when work = 'dump' & who = 'ours' then call RxVarDump 'd.'
  otherwise do
    say 'n/a'
    exit 0
  end
end
elapsed = time('E')
say format(elapsed, , 3) base memory('VmHWM:')
exit 0

/* A field of /proc/self/status in kilobytes. */
memory: procedure
  parse arg field
  f = '/proc/self/status'
  got = 0
  do 100 while stream(f, 'S') \= 'NOTREADY'
    l = linein(f)
    if left(l, length(field)) = field then got = word(l, 2)
  end
  call stream f, 'C', 'CLOSE'
  return got
