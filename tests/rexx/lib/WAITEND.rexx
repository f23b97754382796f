/* waitend(tid): 1 once thread tid has ended (its id no longer valid), 0 after 30 s. */
parse arg tid
do 3000
  if RxResumeThread(tid) = 'Invalid thread id' then return 1
  call RxNap 10
end
return 0
