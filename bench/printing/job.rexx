/* One timed job of the printing bench: job.rexx stem <text file> | list <repeats>
   Prints the seconds the calls took (filling the stem is not counted). */
parse arg what arg
call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
if what = 'stem' then do
  do i = 1 while lines(arg) > 0
    t.i = linein(arg)
  end
  t.0 = i - 1
  t.jobname = 'bench'
  call time 'R'
  answer = RxQueueWriteStem('PDF files.TVPDF', 't.')
  secs = time('E')
  if answer \== '' then say 'failed:' answer
end
else do
  call time 'R'
  do i = 1 to arg
    call RxQueueList 'q.'
  end
  secs = time('E')
  if q.0 < 21 then say 'only' q.0 'queues'
end
say format(secs, , 3)
