/* The CUPS queues of a private server (cups.sh sets it up): listed after the embedded one,
   the default in both the profile and CUPS, a stem printed as the PDF CUPS-PDF writes. */
call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0
job = value('TV_CUPS_JOB', , 'ENVIRONMENT')

call RxQueueList 'q.'
fails = fails + check('the embedded queue and two of CUPS', 3, q.0)
fails = fails + check('embedded first', 'PDF files', q.1)
list = ''
do i = 2 to q.0; list = list'/'q.i'|'q.i.drivername; end
fails = fails + check('CUPS queues by description, with their drivers', ,
  '/First test queue|CUPS.Generic CUPS-PDF Printer (w/ options)/Second test queue|CUPS.Generic CUPS-PDF Printer (w/ options)', list)

call RxQueueSetDefault 'Second test queue.CUPS'
call RxQueueList 'q.'
fails = fails + check('the default', 3, q.default)

drop t.
t.0 = 2; t.1 = 'Printed through CUPS'; t.2 = 'second line'; t.jobname = job
fails = fails + check('a stem to CUPS', '', RxQueueWriteStem('First.CUPS', 't.'))
/* CUPS-PDF writes once the job has run through the filters (ghostscript): wait until it has
   finished, for up to four minutes, since a busy machine can take a long while. */
file = ''
call time 'R'
do until (file \== '' & pages \== '') | time('E') > 240
  file = shellout('find /var/spool/cups-pdf -name "'job'*.pdf"')
  pages = ''
  if file \== '' then pages = pdfread('PAGES', file)
  if pages == '' then call sleep 0.1
end
/* The printer's PostScript path turns text into outlines: the page is read for its ink. */
fails = fails + check('the PDF of the job, named after it', 1, pos('/'job, file) > 0)
fails = fails + check('its title', '('job')', pdfread('TITLE', file))
fails = fails + check('one page', 1, pages)
inked = 0
if file \== '' then inked = word(shellout('gs -q -o - -sDEVICE=inkcov "'file'"') 0 0 0 0, 4) > 0
fails = fails + check('with ink on it', 1, inked)
if file \== '' then address system 'rm -f "'file'"'
drop bad.
bad.copies = 0
fails = fails + check('copies 0 is refused', 'Error creating print job (4018)', RxQueueWriteStem('First.CUPS', 'bad.'))

call Tolvane 'DROP'
if fails > 0 then do; say fails 'failed'; exit 1; end
say 'all passed'
exit 0
