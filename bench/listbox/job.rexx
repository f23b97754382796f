/* The script's side of the list box benchmark: 10^5 appends, 10^5 sorted inserts, a stem of
   10^5 items into the list box and back, and as many empty package calls; seconds, best of
   three, printed as "name seconds" lines for listbox.sh. */
parse arg template
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
call rxfuncadd 'TvDialogLoadFuncs', 'TolvanesDialogs', 'TvDialogLoadFuncs'
call TvDialogLoadFuncs
call rxfuncadd 'TvProbeNothing', 'TolvanesProbe', 'TvProbeNothing'
call rxfuncadd 'TvProbeSend', 'TolvanesProbe', 'TvProbeSend'
n = 100000
h = TvDialogOpen(template)
do i = 1 to n
  w.i = 'item' || (i * 7919) // 100003
end
w.0 = n
lb = h  /* the list box is child 101 */
best. = 1e9
do 3
  call TvProbeSend h, 0  /* warm */
  call empty
  call time 'R'
  do i = 1 to n; x = TvProbeNothing(h, 101, 0, w.i); end
  best.empty = min(best.empty, time('E'))
  call empty
  call time 'R'
  do i = 1 to n; x = RxAddItemAtIndex(h, 101, 0, w.i); end
  best.append = min(best.append, time('E'))
  call empty
  call time 'R'
  do i = 1 to n; x = RxAddItemAtIndex(h, 101, -1, w.i); end
  best.sorted = min(best.sorted, time('E'))
  call empty
  call time 'R'
  call RxListBoxFromStem h, 101, 'w.'
  best.fromstem = min(best.fromstem, time('E'))
  call time 'R'
  call RxListBoxToStem h, 101, 'back.'
  best.tostem = min(best.tostem, time('E'))
  if back.0 \= n | back.n \= w.n then say 'WRONG: the stem did not come back'
end
do k = 1 to 5
  name = word('empty append sorted fromstem tostem', k)
  key = translate(name)
  say name best.key
end
call TvDialogClose h
exit 0

empty:
  call TvProbeSend TvChild(), 366  /* LM_DELETEALL */
  return
TvChild:
  if symbol('child') = 'VAR' then return child
  call rxfuncadd 'TvProbeChild', 'TolvanesProbe', 'TvProbeChild'
  child = TvProbeChild(h, 101)
  return child
