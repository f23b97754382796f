/* RxQueueWriteStem's layout: columns, tabs, form feeds, the printable area, names, counts. */
call RxFuncAdd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0
home = value('HOME', , 'ENVIRONMENT')
pdfs = home'/PDF/'
q = 'PDF files.TVPDF'

/* The piece width in columns, from a line of digits. */
call job 'probe', copies('0123456789', 30)
parse value pdfread('TEXT', pdfs'probe.pdf') with first '/' .
piece = length(first)

greek = 'Ελληνικά: Η γρήγορη καφέ αλεπού πηδάει πάνω από τον τεμπέλη σκύλο και τρέχει μακριά!!'
cjk = copies('漢字', piece % 4)     /* piece % 2 characters of two columns each: a full line */
acute = 'e'||'cc81'x                /* e and a combining acute accent: one column */
/* name | the lines (/ between them) | the text read back (/ between lines, | between pages) */
c.1 = 'Greek of 83 characters, one line|'greek'|'greek
c.2 = 'e-acute, a piece of them|'copies('é', piece)'|'copies('é', piece)
c.3 = 'e-acute, one more|'copies('é', piece + 1)'|'copies('é', piece)'/é'
c.4 = 'CJK fills the columns|'cjk'|'cjk
c.5 = 'CJK, one more|'cjk'中|'cjk'/中'
c.6 = 'combining marks take no column|'copies(acute, piece)'|'copies(acute, piece)
c.7 = 'Latin-1 bytes read as Latin-1|caf'||'e9'x'|café'
c.8 = 'a form feed starts a page|a'||'0c'x||'b|a|b'
c.9 = 'a form feed first: no empty page|'||'0c'x||'a/b|a/b'
c.10 = 'form feeds in a row: no empty page|a/'||'0c0c'x||'b|a|b'
c.11 = 'a form feed last, then a line|a'||'0c'x||'/b|a|b'
c.0 = 11
do i = 1 to c.0
  parse var c.i name '|' lines '|' want
  drop t.
  do k = 1 while lines \== ''
    parse var lines t.k '/' lines
  end
  t.0 = k - 1
  t.jobname = 'case' i
  fails = fails + check(name': answer', '', RxQueueWriteStem(q, 't.'))
  fails = fails + check(name, want, pdfread('TEXT', pdfs'case' i'.pdf'))
end
fails = fails + check('a form feed: two pages', 2, pdfread('PAGES', pdfs'case 8.pdf'))
/* Greek, accents and CJK: valid PDFs, their fonts embedded (a subset) and the text searchable. */
do i = 1 to 6
  file = '"'pdfs'case' i'.pdf"'
  fails = fails + check('case' i': qpdf --check', 0, shellout('qpdf --check' file '>/dev/null 2>&1; echo $?'))
  fails = fails + check('case' i': every font embedded', 0, ,
    shellout('pdffonts' file '| tail -n +3 | awk ''{print $(NF-4)}'' | grep -c no'))
end

/* Tabs every 8 columns, expanded before the line is cut: nothing runs off the right edge. */
drop t.
t.0 = 2; t.1 = 'a'||'09'x||'b'||'09'x||'c'; t.2 = 'x'copies('09'x, 16)'end'; t.jobname = 'tabs'
call RxQueueWriteStem q, 't.'
w = pdfread('BOXES', pdfs'tabs.pdf')
parse var w 'a:' xa ':' . '/b:' xb ':' . '/c:' xc ':' . '/end:' xe ':' xend
fails = fails + check('b 8 columns after a, c 8 after b', 1, xb - xa = xc - xb & xb > xa)
if \datatype(xe, 'N') | \datatype(xend, 'N') then parse value -1 99999 with xe xend
fails = fails + check('16 tabs: the end stays on the page', 1, xend <= 59528 - 1800)
fails = fails + check('16 tabs: the end on the next output line, at column 128 - piece', ,
  (128 - piece) * (xb - xa) / 8, xe - xa)

/* The printable area: 6.35 mm (18 pt) inside an A4 sheet by default, or as the profile says;
   the ink (ghostscript's bounding box, of the rendered page) must lie inside it. */
ini = home'/.config/tolvanes/profile.ini'
drop t.
t.0 = 200; do k = 1 to 200; t.k = copies('Wg', piece % 2); end
t.pagenumbers = 'Y'; t.jobname = 'area'
call RxQueueWriteStem q, 't.'
parse value ink(pdfs'area.pdf') with x0 y0 x1 y1 '/' . . . ly1
fails = fails + check('ink from the left margin on', 1, x0 >= 18 & x0 < 19)
fails = fails + check('ink within the right margin', 1, x1 <= 595.28 - 18)
fails = fails + check('ink below the top margin', 1, y1 <= 841.89 - 18 & y1 > 841.89 - 18 - 14)
fails = fails + check('the page number above the bottom margin', 1, y0 >= 18 & y0 < 18 + 14)
fails = fails + check('the last page''s number too', 1, word(ink(pdfs'area.pdf', 'last'), 2) >= 18)
address system 'mkdir -p' home'/.config/tolvanes'
call lineout ini, '[TOLVANES_PDF_QUEUES]'
call lineout ini, 'PDF.Margins=25 30 20 15'
call lineout ini, 'Wide='home'/wide'
call lineout ini, 'Wide.Margins=0'
call lineout ini
t.jobname = 'margins'; t.pagenumbers = 'N'
call RxQueueWriteStem q, 't.'
parse value ink(pdfs'margins.pdf') with x0 y0 x1 y1 '/'
mm = 72 / 25.4
fails = fails + check('margins from the profile: left', 1, x0 >= 25 * mm & x0 < 25 * mm + 1)
fails = fails + check('margins from the profile: top', 1, y1 <= 841.89 - 15 * mm & y1 > 841.89 - 15 * mm - 14)
fails = fails + check('margins from the profile: right', 1, x1 <= 595.28 - 20 * mm)
call RxQueueWriteStem 'PDF files Wide.TVPDF', 't.'
parse value ink(home'/wide/margins.pdf') with x0 .
fails = fails + check('no margins: the sheet''s corner', 1, x0 >= 0 & x0 < 1)

/* Job names: a zero byte, controls and line separators become _, long names are cut whole. */
long = copies('é', 150)
n.1 = 'a zero byte|zero'||'00'x||'junk|zero_junk'
n.2 = 'next line (U+0085)|a'||'c285'x||'b|a_b'
n.3 = 'line separator (U+2028)|c'||'e280a8'x||'d|c_d'
n.4 = 'a line end|e'||'0a'x||'f|e_f'
n.5 = '300 bytes of UTF-8|'long'|'copies('é', 100)
n.0 = 5
do i = 1 to n.0
  parse var n.i name '|' jobname '|' file
  drop t.
  t.0 = 1; t.1 = 'n'; t.jobname = jobname
  call RxQueueWriteStem q, 't.'
  fails = fails + check('job name with' name, 'n', pdfread('TEXT', pdfs || file'.pdf'))
end

/* Stem names and counts refused as RxWrite refuses them. */
drop t.
t.1 = 'line 1'
s.1 = 'a stem name with a zero byte|t.'||'00'x||'junk|1|40'
s.2 = 'a count of 2**32 + 1|t.|4294967297|40'
s.3 = 'a count of -(2**32 - 1)|t.|-4294967295|40'
s.4 = 'a count that is no number: no lines|t.|x|0'
s.0 = 4
do i = 1 to s.0
  parse var s.i name '|' stem '|' count '|' want
  t.0 = count
  fails = fails + check(name, want, writestem(stem))
end

/* Set-up data whole: zero bytes and all. */
drop t.
t.0 = 1; t.1 = 'x'; t.jobname = 'zero setup'; t.printersetup = '1B'x'E'||'00'x||'raw'||'00000000'x'!'
call RxQueueWriteStem q, 't.'
fails = fails + check('set-up data with zero bytes, whole', c2x(t.printersetup), c2x(charin(pdfs'zero setup.setup', 1, 100)))
call stream pdfs'zero setup.setup', 'c', 'close'

call Tolvane 'DROP'
if fails > 0 then do; say fails 'failed'; exit 1; end
say 'all passed'
exit 0

/* writestem(stem): 0 when RxQueueWriteStem of the stem evaluates, else the error it raised. */
writestem: procedure expose q t.
  parse arg stem
  signal on syntax name writestem_error
  x = RxQueueWriteStem(q, stem)
  return 0
writestem_error:
  return rc

job: procedure expose q
  parse arg name, line
  t.0 = 1; t.1 = line; t.jobname = name
  return RxQueueWriteStem(q, 't.')

/* ink(file [, 'last']): the bounding box of the ink on the first page and the second (or
   the last page alone), in points from the lower left corner, as ghostscript renders them. */
ink: procedure
  parse arg file, which
  out = 'ink.out'
  address system 'unset LD_PRELOAD; gs -q -dBATCH -dNOPAUSE -sDEVICE=bbox "'file'" 2>' out
  boxes = ''
  do while lines(out) > 0
    parse value linein(out) with key x0 y0 x1 y1
    if key == '%%HiResBoundingBox:' then boxes = boxes || x0 y0 x1 y1'/'
  end
  call stream out, 'c', 'close'
  if which == 'last' then do
    boxes = left(boxes, length(boxes) - 1)
    return substr(boxes, lastpos('/', boxes) + 1)
  end
  return boxes
