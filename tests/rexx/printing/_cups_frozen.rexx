/* A CUPS server that takes connections and never answers (stopped by cups.sh): the calls
   answer within a bounded time, and the embedded queue's jobs do not wait on it. */
call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0
home = value('HOME', , 'ENVIRONMENT')
/* CUPS's answers are waited for a few seconds a request; before, each took two minutes. */
call time 'R'
call RxQueueList 'q.'
fails = fails + check('RxQueueList answers within a minute', 1, time('E') < 60)
fails = fails + check('with the embedded queues', 'PDF files/PDF files Office', q.1'/'q.2)
drop t.
t.0 = 1; t.1 = 'while CUPS sleeps'; t.jobname = 'frozen'
call time 'R'
fails = fails + check('a job to the embedded queue', '', RxQueueWriteStem('PDF files.TVPDF', 't.'))
/* Shorter than one of CUPS's time limits: the embedded queue never asked it. */
fails = fails + check('does not wait on CUPS', 1, time('E') < 5)
fails = fails + check('and is written', 'while CUPS sleeps', pdfread('TEXT', home'/PDF/frozen.pdf'))
call time 'R'
rc = try('RxQueueWriteStem("A4 queue.CUPS", "t.")')
fails = fails + check('a job to a CUPS queue: no such queue known', 40, rc)
fails = fails + check('answers within a minute', 1, time('E') < 60)
call Tolvane 'DROP'
if fails > 0 then do; say fails 'failed'; exit 1; end
say 'all passed'
exit 0
