/* One side of the event ping-pong: posts ping, waits for pong, resets pong; n round trips.
   impl is 'ours' (the package's named events) or 'regutil' (its named event semaphores).
   Prints the seconds the round trips took. */
parse arg impl n tag
if impl = 'ours' then do
  call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
  call Tolvane 'LOAD'
  call RxEventCreate tag'pong'
  do while RxEventQuery(tag'ping') = 'Error finding event name'; end
  call time 'R'
  do i = 1 to n
    call RxEventOccurred tag'ping'
    call RxEventWaitFor tag'pong'
    call RxEventReset tag'pong'
  end
  say time('E')
end
else do
  call rxfuncadd 'SysLoadFuncs', 'regutil', 'SysLoadFuncs'
  call SysLoadFuncs
  pong = SysCreateEventSem(tag'pong', 1)
  do until ping \== ''; ping = SysOpenEventSem(tag'ping'); end
  call time 'R'
  do i = 1 to n
    call SysPostEventSem ping
    call SysWaitEventSem pong
    call SysResetEventSem pong
  end
  say time('E')
end
