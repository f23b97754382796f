# 100,000 globals, 3,000 events and 3,000 resources held at once by one process whose limit of
# open files is 64: no object takes a descriptor or a mapping of its own, so files still
# open, lineout still writes, and the process ends cleanly with nothing left behind.
. "$TV_SOURCE/tests/rexx/semaphores/_lib.sh"
G="${TAG}many"
printf 'one\ntwo\nthree\n' > three.txt
ulimit -n 64
check "objects kept, files and streams still work" \
"globals 100000 1 0
events 3000 0
resources 3000 0
linecount 3
lineout 0 0
mappings small 1" "$(rx "
  n = 100000
  bad = 0
  do i = 1 to n
    if RxSetGlobal('$G.'i, 'value' i) \\== 'value' i then bad = bad + 1
  end
  do i = 1 to n by 7
    if RxGetGlobal('$G.'i) \\== 'value' i then bad = bad + 1
  end
  say 'globals' n (RxGetGlobal('$G.'n) == 'value' n) bad
  bad = 0
  do i = 1 to 3000
    h = RxEventCreate('$G.ev.'i)
    if h == '' | verify(h, '0123456789') > 0 then bad = bad + 1
  end
  say 'events' RxEventQuery('$G.ev.3000') + 3000 bad
  bad = 0
  do i = 1 to 3000
    h = RxResourceCreate('$G.res.'i)
    if h == '' | verify(h, '0123456789') > 0 then bad = bad + 1
  end
  say 'resources' RxResourceQuery('$G.res.1') + 3000 bad
  say 'linecount' RxLineCount('three.txt')
  say 'lineout' lineout('out.txt', 'written') lineout('out.txt')
  maps = 0
  do while lines('/proc/self/maps') > 0
    call linein '/proc/self/maps'
    maps = maps + 1
  end
  say 'mappings small' (maps < 1000)")"
check "the line was written" "written" "$(cat out.txt)"
check "nothing left behind" "0" "$(leftover "$G")"
exit $((fails > 0))
