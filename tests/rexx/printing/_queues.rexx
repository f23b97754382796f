/* RxQueueList, RxQueueSetDefault, RxQueueJobProperties and RxQueueWriteWindow. */
fails = 0
home = value('HOME', , 'ENVIRONMENT')
ini = home'/.config/tolvanes/profile.ini'
h = opendlg()

/* With no profile: the one PDF queue, no default. */
call RxQueueList 'q.'
fails = fails + check('one queue', 1, q.0)
fails = fails + check('its name', 'PDF files', q.1)
fails = fails + check('its driver', 'TVPDF.PDF file', q.1.drivername)
fails = fails + check('no default', 'Q.DEFAULT', q.default)
fails = fails + check('RxQueueList with no argument', 40, try('RxQueueList()'))
fails = fails + check('RxQueueList with two', 40, try('RxQueueList("q.", "q.")'))

/* Three queues; the second one's texts begin with the third one's. */
call lineout ini, '[TOLVANES_PDF_QUEUES]'
call lineout ini, 'PDF='
call lineout ini, 'Draft2='home'/two'
call lineout ini, 'Draft='home'/draft'
call lineout ini, 'Not.This='home'/never'
call lineout ini
drop q.
q.5 = 'old'
call RxQueueList 'q.'
fails = fails + check('three queues, the one with a period left out', '3/PDF files/PDF files Draft2/PDF files Draft', q.0'/'q.1'/'q.2'/'q.3)
fails = fails + check('a tail above the count keeps its value', 'old', q.5)

/* designation | queue made the default (or 40) */
d.1 = q.3'.'q.3.drivername'|Draft2'
d.2 = q.2'.'q.2.drivername'|Draft2'
d.3 = '.|PDF'
d.4 = 'PDF files D.TVPDF|Draft2'
d.5 = 'pdf files Draft.TVPDF|40'
d.6 = 'PDF files Draft|40'
d.7 = 'PDF files Draft.tvpdf|40'
d.8 = 'Nothing.|40'
d.0 = 8
do i = 1 to d.0
  parse var d.i designation '|' want
  call lineout ini; call stream ini, 'c', 'close'
  rc = try('RxQueueSetDefault("'designation'")')
  if want == 40 then do
    fails = fails + check('"'designation'" is refused', 40, rc)
    iterate
  end
  fails = fails + check('"'designation'" answers', 0, rc)
  fails = fails + check('"'designation'": QUEUE and PRINTER', want';/'want';', profile('QUEUE')'/'profile('PRINTER'))
end
call RxQueueSetDefault q.2'.'q.2.drivername
call RxQueueList 'q.'
fails = fails + check('the default is listed by its number', 2, q.default)
fails = fails + check('RxQueueSetDefault with two arguments', 40, try('RxQueueSetDefault(".", ".")'))

/* Job properties: without a display it answers at once. */
fails = fails + check('job properties without a display', '', RxQueueJobProperties(q.1'.'q.1.drivername))
fails = fails + check('job properties of no queue', 40, try('RxQueueJobProperties("x")'))

/* Printing the dialog's window: its texts come back as text, its drawing as vectors. */
s.0 = 3; s.1 = 'Apple'; s.2 = 'Banana'; s.3 = 'Cherry'
call RxListBoxFromStem h, 101, 's.'
pdf = home'/PDF/'
o.jobname = 'fruit'
queue = 'PDF files.TVPDF'
fails = fails + check('print the dialog', '', RxQueueWriteWindow(queue, 'o.', h))
fails = fails + check('its texts', 'Fruit/Apple/Banana/Cherry/Pick one/OK    Cancel', pdfread('TEXT', pdf'fruit.pdf'))
fails = fails + check('one page', 1, pdfread('PAGES', pdf'fruit.pdf'))
fails = fails + check('the job name as its title', 'fruit', pdfread('TITLE', pdf'fruit.pdf'))
fails = fails + check('vectors, no pictures', 0, shellout('pdfimages -list "'pdf'fruit.pdf" | tail -n +3 | wc -l'))
fails = fails + check('print the list box by its id', '', RxQueueWriteWindow(queue, 'o.', h, 101))
fails = fails + check('the list box alone', 'Apple/Banana/Cherry', pdfread('TEXT', pdf'fruit (2).pdf'))
drop o.
fails = fails + check('an omitted control id: the window itself', '', RxQueueWriteWindow(queue, 'o.', h, ))
fails = fails + check('a job name never set', 'O.JOBNAME', pdfread('TITLE', pdf'O.JOBNAME.pdf'))

/* call | answer */
w.1 = 'RxQueueWriteWindow("'queue'", "o.", "?'h'")|40'
w.2 = 'RxQueueWriteWindow("'queue'", "o.", 'h', 999)|40'
w.3 = 'RxQueueWriteWindow("'queue'", "o.", 12345)|40'
w.4 = 'RxQueueWriteWindow("Nope.x", "o.", "?'h'")|40'
w.5 = 'RxQueueWriteWindow("'queue'", "o.")|40'
w.6 = 'RxQueueWriteWindow("'queue'", , 'h')|40'
w.7 = 'RxQueueWriteWindow("'queue'", "o.", 1)|40'
w.8 = 'RxQueueWriteWindow("'queue'", "o.", 2)|40'
w.9 = 'RxQueueWriteWindow("'queue'", "o."d2c(0)"x", 'h')|40'
w.0 = 9
do i = 1 to w.0
  parse var w.i expr '|' want
  fails = fails + check(expr, want, try(expr))
end
o.copies = 0
fails = fails + check('a job the queue refuses', 'Couldn''t start print job', RxQueueWriteWindow(queue, 'o.', h))

call TvDialogClose h

/* A window wider than the page is shrunk to fit, its texts with it: the first label keeps to
   its control, left of the second. */
wide = TvDialogOpen(value('TV_SOURCE', , 'ENVIRONMENT')'/tests/rexx/printing/wide.dlg')
drop o.
o.jobname = 'wide'
fails = fails + check('print a window wider than the page', '', RxQueueWriteWindow(queue, 'o.', wide))
parse value pdfread('BOXES', pdf'wide.pdf') with 'label:' . ':' label_right '/' 'Right:' right_left ':'
fails = fails + check('its texts', 'Wide/Left label Right', space(pdfread('TEXT', pdf'wide.pdf')))
if \datatype(label_right, 'N') | \datatype(right_left, 'N') then parse value 1 0 with label_right right_left
fails = fails + check('the first label ends before the second begins', 1, label_right < right_left)
call TvDialogClose wide
if fails > 0 then do; say fails 'failed'; exit 1; end
say 'all passed'
exit 0

profile: procedure expose ini
  parse arg key
  call stream ini, 'c', 'close'
  found = ''; app = ''
  do while lines(ini) > 0
    line = linein(ini)
    if left(line, 1) == '[' then app = line
    else if app == '[PM_SPOOLER]' then do
      parse var line k '=' v
      if k == key then found = v
    end
  end
  call stream ini, 'c', 'close'
  return found
