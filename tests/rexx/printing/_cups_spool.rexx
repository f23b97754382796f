/* Jobs to paused CUPS queues, read back from the spool (cups.sh sets it up): the page and its
   printable area, set-up data whole, and two queues of one name. */
call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0
spool = value('TV_SPOOL', , 'ENVIRONMENT')
home = value('HOME', , 'ENVIRONMENT')

/* queue designation | the page (pt) | left edge and top of the first line's box (pt) */
c.1 = 'A4 queue.CUPS|595x842|18 36'
c.2 = 'A5 queue.CUPS|420x595|18 36'
c.0 = 2
do i = 1 to c.0
  parse var c.i designation '|' size '|' left top
  drop t.
  t.0 = 1; t.1 = 'first line'; t.jobname = 'paper' i
  before = documents()
  fails = fails + check(designation': answer', '', RxQueueWriteStem(designation, 't.'))
  doc = newest(before)
  fails = fails + check(designation': the default media', size, pdfread('SIZE', doc))
  parse value pdfread('BOXES', doc) with 'first:' x0 ':' .
  parse value pdfread('WORDS', doc) with '1:' ybottom ':first'
  if \datatype(x0, 'N') | \datatype(ybottom, 'N') then parse value -1 -1 with x0 ybottom
  fails = fails + check(designation': the left margin', left, format(x0 / 100, , 0))
  /* The box's lower edge lies one line step (about 14 pt) below the top margin. */
  fails = fails + check(designation': the top margin', 1, ybottom / 100 > top & ybottom / 100 < top + 16)
end

/* Set-up data reach CUPS whole, zero bytes and all, as the raw document before the PDF. */
drop t.
t.0 = 1; t.1 = 'x'; t.jobname = 'setup'; t.printersetup = '1B'x'E'||'00'x'1234567'
before = documents()
call RxQueueWriteStem 'A4 queue.CUPS', 't.'
raw = ''
do i = 1 to words(documents())
  f = word(documents(), i)
  if wordpos(f, before) > 0 then iterate
  if charin(f, 1, 4) \== '%PDF' then raw = charin(f, 1, 100)
  call stream f, 'c', 'close'
end
fails = fails + check('set-up data whole', c2x(t.printersetup), c2x(raw))

/* An embedded queue Office and a CUPS queue Office: each designation reaches its own. */
call RxQueueList 'q.'
list = ''
do i = 1 to q.0; list = list'/'q.i; end
fails = fails + check('both listed', 1, pos('/PDF files Office/', list'/') > 0 & pos('/Office One/', list'/') > 0)
drop t.
t.0 = 1; t.1 = 'to CUPS'; t.jobname = 'office'
before = documents()
fails = fails + check('a job for the CUPS queue', '', RxQueueWriteStem('Office One.CUPS.Generic', 't.'))
fails = fails + check('reaches CUPS', 'to CUPS', pdfread('TEXT', newest(before)))
fails = fails + check('and not the embedded queue', '', stream(home'/PDF/Office/office.pdf', 'c', 'query exists'))
fails = fails + check('a job for the embedded queue', '', RxQueueWriteStem('PDF files Office.TVPDF', 't.'))
fails = fails + check('reaches its folder', 'to CUPS', pdfread('TEXT', home'/PDF/Office/office.pdf'))
call RxQueueSetDefault 'Office One.CUPS'
call RxQueueList 'q.'
k = q.default
fails = fails + check('the default is the CUPS queue', 'Office One', q.k)

call Tolvane 'DROP'
if fails > 0 then do; say fails 'failed'; exit 1; end
say 'all passed'
exit 0

/* The documents in the spool, as a list of paths. */
documents: procedure expose spool
  return shellout('ls' spool'/d* | tr "\n" " "')

/* The PDF document that came to the spool since the list `before`. */
newest: procedure expose spool
  parse arg before
  now = documents()
  do i = 1 to words(now)
    f = word(now, i)
    if wordpos(f, before) > 0 then iterate
    if charin(f, 1, 4) == '%PDF' then do; call stream f, 'c', 'close'; return f; end
    call stream f, 'c', 'close'
  end
  return ''
