/* job(designation, job name, lines): one print job of that many lines; says its answer, or
   "halted" when the job was stopped by a halt. jobs.sh runs it in several settings. */
parse arg designation '|' name '|' n
call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
signal on halt
t.0 = n
do i = 1 to n; t.i = 'line' i 'of a job that is long enough to be stopped on the way'; end
t.jobname = name
answer = RxQueueWriteStem(designation, 't.')
say 'answer:' answer
exit 0
halt:
say 'halted'
exit 0
