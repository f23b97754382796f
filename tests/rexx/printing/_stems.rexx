/* RxQueueWriteStem on the embedded PDF queue: geometry, pieces, pages, numbers, options. */
call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0
home = value('HOME', , 'ENVIRONMENT')
pdfs = home'/PDF/'
q = 'PDF files.TVPDF'

fails = fails + check('two arguments', 40, try('RxQueueWriteStem("'q'")'))
fails = fails + check('an omitted stem', 40, try('RxQueueWriteStem("'q'", )'))
fails = fails + check('a queue that is not there', 40, try('RxQueueWriteStem("Nope.X", "t.")'))

/* The piece width and line step, found from a long line: the rules are checked against them. */
call job 'probe', copies('0123456789', 30)
parse value pdfread('TEXT', pdfs'probe.pdf') with first '/' .
piece = length(first)
fails = fails + check('the piece width fits A4 in 10-point type', 1, piece >= 80 & piece <= 110)
parse value pdfread('WORDS', pdfs'probe.pdf') with '1:' y1 ':' . '/1:' y2 ':' .
step = y2 - y1
fails = fails + check('line step of 4.2 mm (1.2 x the em)', 1, abs(step - 1191) <= 2)
/* The printable area lies 6.35 mm (18 pt) inside the sheet on every side by default. */
margin = 1800
fails = fails + check('first line one step below the printable area''s top', 1, abs(y1 - margin - step) < 300)
fails = fails + check('A4 page', '595x842', pdfread('SIZE', pdfs'probe.pdf'))
fails = fails + check('title', 'probe', pdfread('TITLE', pdfs'probe.pdf'))

/* name | count | lines (/-separated, _ for an empty one) | PAGENUMBERS | text read back */
c.1 = 'empty|0||-|'
c.2 = 'negative|-1|a||'
c.3 = 'not a number|many|a||'
c.4 = 'count 0 numbered|0||Y|Page: 1'
c.5 = 'one line|1|hello|-|hello'
c.6 = 'exactly a piece|1|'copies('w', piece)'|-|'copies('w', piece)
c.7 = 'one more|1|'copies('w', piece)'x|-|'copies('w', piece)'/x'
c.8 = 'empty lines skipped|3|a/_/b|-|a/b'
c.9 = 'a NUL ends the line|1|ab'd2c(0)'cd|-|ab'
c.10 = 'yes|1|a|yes|a/Page: 1'
c.11 = 'lower-case y|1|a|y|a/Page: 1'
c.12 = 'no|1|a|no|a'
c.13 = 'one|1|a|1|a'
c.14 = 'empty value|1|a||a'
c.0 = 14
do i = 1 to c.0
  parse var c.i name '|' count '|' lines '|' numbers '|' want
  drop t.
  t.0 = count
  do k = 1 while lines \== ''
    parse var lines t.k '/' lines
    if t.k == '_' then t.k = ''
  end
  t.jobname = 'case' i
  if numbers \== '-' then t.pagenumbers = numbers
  fails = fails + check(name': answer', '', RxQueueWriteStem(q, 't.'))
  fails = fails + check(name': text', want, pdfread('TEXT', pdfs'case' i'.pdf'))
end
parse value pdfread('WORDS', pdfs'case 8.pdf') with '1:' ya ':a/1:' yb ':b'
fails = fails + check('b one line step below a', 1, abs(yb - ya - step) <= 2)
fails = fails + check('count 0 numbered: one page', 1, pdfread('PAGES', pdfs'case 4.pdf'))
w = pdfread('WORDS', pdfs'case 4.pdf')
parse var w '1:' yn ':Page:'
fails = fails + check('the number at the foot of the printable area', 1, yn > 84189 - margin - step & yn <= 84189 - margin + 50)

/* Pages: how many lines a page holds with and without numbers, then a full last page. */
drop t.
t.0 = 200
do k = 1 to 200; t.k = 'L'k; end
t.jobname = 'plain'
call RxQueueWriteStem q, 't.'
t.jobname = 'numbered'; t.pagenumbers = 'Y'
call RxQueueWriteStem q, 't.'
parse value pdfread('TEXT', pdfs'plain.pdf') with page1 '|'
plain = words(translate(page1, ' ', '/'))
parse value pdfread('TEXT', pdfs'numbered.pdf') with page1 '|'
numbered = words(translate(page1, ' ', '/')) - 2   /* less "Page:" and its number */
fails = fails + check('numbers take one line of a page', plain - 1, numbered)
fails = fails + check('page 1 ends with its number', 'L'numbered'/Page: 1', right(page1, length('L'numbered'/Page: 1')))
w = pdfread('WORDS', pdfs'numbered.pdf')
last = ':L'numbered'/1:'
parse var w (last) ynum ':Page:'
parse value reverse(left(w, pos(last, w) - 1)) with ylast ':' .
fails = fails + check('the number one step below the last line', 1, abs(ynum - reverse(ylast) - step) <= 2)
drop t.
t.0 = numbered
do k = 1 to numbered; t.k = 'L'k; end
t.jobname = 'full'; t.pagenumbers = 'Y'
call RxQueueWriteStem q, 't.'
fails = fails + check('a full last page: two pages', 2, pdfread('PAGES', pdfs'full.pdf'))
parse value pdfread('TEXT', pdfs'full.pdf') with . '|' page2
fails = fails + check('the second holds only its number', 'Page: 2', page2)

/* A line far longer than 16 bits count, whole, in pieces. */
drop t.
t.0 = 1; t.1 = copies('abcdefg', 10000); t.jobname = 'long'
call RxQueueWriteStem q, 't.'
text = space(translate(pdfread('TEXT', pdfs'long.pdf'), '  ', '/|'), 0)
fails = fails + check('a line of 70,000 characters, whole', t.1, text)

/* Set-up data: raw beside the PDF, the text from the next page on. */
drop t.
t.0 = 1; t.1 = 'after setup'; t.jobname = 'setup'; t.printersetup = '1B45'x'&l1O'
call RxQueueWriteStem q, 't.'
fails = fails + check('set-up data: its own page first', '|after setup', pdfread('TEXT', pdfs'setup.pdf'))
fails = fails + check('set-up data kept raw', t.printersetup, charin(pdfs'setup.setup', 1, 100))
call stream pdfs'setup.setup', 'c', 'close'
fails = fails + check('no set-up: no such file', '', stream(pdfs'case 5.setup', 'c', 'query exists'))

/* Job names: never set, twice the same, trying to leave the folder. */
drop text.
text.0 = 1; text.1 = 'x'
call RxQueueWriteStem q, 'text.'
fails = fails + check('a job name never set', 'TEXT.JOBNAME', pdfread('TITLE', pdfs'TEXT.JOBNAME.pdf'))
call RxQueueWriteStem q, 'text.'
fails = fails + check('the same name again', 'x', pdfread('TEXT', pdfs'TEXT.JOBNAME (2).pdf'))
text.jobname = '../x'
call RxQueueWriteStem q, 'text.'
fails = fails + check('../x stays inside the folder', '', stream(home'/x.pdf', 'c', 'query exists'))
fails = fails + check('../x: a safe name', '../x', pdfread('TITLE', pdfs'_x.pdf'))

/* Options: name | PRIORITY | COPIES | answer | the record's priority and copies */
o.1 = 'defaults|-|-||50 1'
o.2 = 'priority 75|75|-||75 1'
o.3 = 'priority high|high|-||50 1'
o.4 = 'three copies|-|3||50 3'
o.5 = 'priority of 7 characters|1234567|-||50 1'
o.6 = 'copies of 8 characters|-|12345678||50 1'
o.7 = 'copies 0|-|0|Error creating print job (4018)|'
o.8 = 'copies above the queue''s limit|-|1000|Error creating print job (4018)|'
o.0 = 8
do i = 1 to o.0
  parse var o.i name '|' prty '|' cop '|' answer '|' record
  drop t.
  t.0 = 1; t.1 = 'o'; t.jobname = 'opt' i
  if prty \== '-' then t.priority = prty
  if cop \== '-' then t.copies = cop
  fails = fails + check(name, answer, RxQueueWriteStem(q, 't.'))
  fails = fails + check(name': record', record, jobrecord(pdfs'opt' i'.job'))
end

/* Queues of the profile: their own folder and paper; a folder that cannot be written is an
   error that leaves nothing behind. */
ini = home'/.config/tolvanes/profile.ini'
address system 'mkdir -p' home'/.config/tolvanes' home'/locked'
call lineout ini, '[TOLVANES_PDF_QUEUES]'
call lineout ini, 'Letter='home'/letters'
call lineout ini, 'Letter.PageSize=Letter'
call lineout ini, 'Locked='home'/locked/inner'
call lineout ini, 'Blocked='home'/file/inner'
call lineout ini
call lineout home'/file', 'a file, not a folder'
call lineout home'/file'
drop t.
t.0 = 1; t.1 = 'x'; t.jobname = 'paper'
fails = fails + check('a queue of the profile', '', RxQueueWriteStem('PDF files Letter.TVPDF', 't.'))
fails = fails + check('its folder and paper', '612x792', pdfread('SIZE', home'/letters/paper.pdf'))
fails = fails + check('a folder under a file', 'Error creating print job (4019)', RxQueueWriteStem('PDF files Blocked.TVPDF', 't.'))
address system 'chmod 500' home'/locked'
answer = RxQueueWriteStem('PDF files Locked.TVPDF', 't.')
if userid() == 'root' then say 'skip  a folder without rights (root writes anywhere)'
else fails = fails + check('a folder without rights', 'Error creating print job (4019)', answer)
address system 'chmod 700' home'/locked'
fails = fails + check('no scraps left behind', 0, shellout('find' home '-name ".tvjob*" -o -name "*.part" | wc -l'))

call Tolvane 'DROP'
if fails > 0 then do; say fails 'failed'; exit 1; end
say 'all passed'
exit 0

job: procedure expose q
  parse arg name, line
  t.0 = 1; t.1 = line; t.jobname = name
  return RxQueueWriteStem(q, 't.')

jobrecord: procedure
  parse arg file
  if stream(file, 'c', 'query exists') == '' then return ''
  p = ''; c = ''
  do while lines(file) > 0
    parse value linein(file) with key '=' value
    if key = 'priority' then p = value
    if key = 'copies' then c = value
  end
  call stream file, 'c', 'close'
  return p c
