# Many globals in one process, more than its soft limit of open files allows at the start:
# every one is kept (the layer raises the limit toward the hard one as it needs).
. "$TV_SOURCE/tests/rexx/semaphores/_lib.sh"
G="${TAG}many"
ulimit -Sn 64
check "2000 globals by the stem form, read back" "2000 2000 0" "$(rx "
  do i = 1 to 2000; v.i = 'value' i; end; v.0 = 2000
  r = RxSetGlobal('$G.', 'v.')
  bad = 0
  do i = 1 to 2000; if RxGetGlobal('$G.'i) \\== 'value' i then bad = bad + 1; end
  say RxGetGlobal('$G.0') i - 1 bad")"
check "nothing left behind" "0" "$(leftover "$G")"
exit $((fails > 0))
