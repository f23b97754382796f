/* The other side of the event ping-pong: waits for ping, resets it, posts pong. */
parse arg impl n tag
if impl = 'ours' then do
  call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
  call Tolvane 'LOAD'
  call RxEventCreate tag'ping'
  do while RxEventQuery(tag'pong') = 'Error finding event name'; end
  do i = 1 to n
    call RxEventWaitFor tag'ping'
    call RxEventReset tag'ping'
    call RxEventOccurred tag'pong'
  end
end
else do
  call rxfuncadd 'SysLoadFuncs', 'regutil', 'SysLoadFuncs'
  call SysLoadFuncs
  ping = SysCreateEventSem(tag'ping', 1)
  do until pong \== ''; pong = SysOpenEventSem(tag'pong'); end
  do i = 1 to n
    call SysWaitEventSem ping
    call SysResetEventSem ping
    call SysPostEventSem pong
  end
end
