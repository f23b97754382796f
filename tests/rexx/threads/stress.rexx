/* 200 sub-procedures started and ended while others run, nap, set globals, are suspended,
   resumed and killed. Under the sanitizers this is the leak and crash check of the whole path. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0
address system 'rm -rf SUBPROCS done; mkdir -p SUBPROCS done'
call makesub 'SPINNER', "do forever; x = RxGetEXEName(); end"
call makesub 'SLEEPER', "do forever; call RxNap 5; end"
own = 'tv.stress.'directory()  /* globals are per user: one of this run's own */
call makesub 'SETTER', "do forever; call RxSetGlobal '"own"'random(9), time('L'); end"
/* Each short one writes its own file, calls the package and hands back a long result. */
call makesub 'SHORT', "parse arg n, text", "call RxNap 1",,
  "call lineout 'done/'n, n length(text) RxThread('nosuch'); call lineout 'done/'n",,
  "return copies(text, 500)"

background = ''
do i = 1 to 4
  background = background RxThread('spinner') RxThread('sleeper') RxThread('setter')
end
started = 0
killed = ''
ids. = ''
do n = 1 to 200
  ids.n = RxThread('short', n, copies('t', n))
  if datatype(ids.n, 'W') then started = started + 1
  b = word(background, n // words(background) + 1)
  if n // 10 = 0 then do
    answer = RxSuspendThread(b)
    if answer \= 'Suspended' then fails = fails + check('suspend' n, 'Suspended', answer)
  end
  if n // 10 = 5 then call RxResumeThread b
  /* Named objects stay usable whichever of the background threads is held. */
  call RxSetGlobal own, n
  if RxGetGlobal(own) \= n then fails = fails + check('global' n, n, RxGetGlobal(own))
  if n // 25 = 0 then do
    call RxKillThread ids.n
    killed = killed n
  end
end
fails = fails + check('200 started', 200, started)
do n = 1 to 200
  if \waitend(ids.n) then fails = fails + check('short' n 'ended', 1, 0)
end
missing = ''
do n = 1 to 200
  if wordpos(n, killed) > 0 then iterate
  if linein('done/'n) \= n n 'SubProc not found.' then missing = missing n
  call stream 'done/'n, 'c', 'close'
end
fails = fails + check('every short one that was not killed did its work', '', strip(missing))

do i = 1 to words(background)
  b = word(background, i)
  do while RxResumeThread(b) = 'Resumed'; end
  call RxKillThread b
end
ended = 0
do i = 1 to words(background)
  ended = ended + waitend(word(background, i))
end
fails = fails + check('every background thread ended when killed', words(background), ended)
exit fails > 0
