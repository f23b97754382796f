/* pdfread(what, file): what poppler's tools read back from a PDF.
     'TEXT'  the text of every page (pdftotext -layout), lines trimmed, empty ones left out,
             joined with '/', pages separated by '|'
     'PAGES' the page count; 'TITLE' the title; 'SIZE' the page size in points ('595x842')
     'WORDS' the words with the distance of their boxes' lower edges from the page's top, in
             hundredths of a point, as
             'page:top:text' joined with '/'
     'BOXES' the words with the left and right edges of their boxes, in hundredths of a
             point, as 'text:left:right' joined with '/'
   A file that is not there answers '?', one that cannot be read ''. */
parse arg what, file
if stream(file, 'c', 'query exists') == '' then return '?'
q = '"'file'"'
trace off  /* a damaged or half-written file answers '' */
select
  when what = 'TEXT' then do
    call run 'pdftotext -layout' q '-'
    out = ''; sep = ''
    do i = 1 to o.0
      parse var o.i before '0c'x after
      if pos('0c'x, o.i) > 0 then do
        if strip(before) \== '' then do; out = out || sep || strip(before); sep = '/'; end
        out = out'|'; sep = ''
        line = after
      end
      else line = o.i
      if strip(line) \== '' then do; out = out || sep || strip(line); sep = '/'; end
    end
    if right(out, 1) == '|' then out = left(out, length(out) - 1)
    return out
  end
  when what = 'BOXES' then do
    call run 'pdftotext -bbox' q '-'
    out = ''
    do i = 1 to o.0
      if pos('<word ', o.i) = 0 then iterate
      parse var o.i 'xMin="' xmin '"' 'xMax="' xmax '"' '>' text '</word>'
      out = out'/'text':'format(xmin * 100, , 0)':'format(xmax * 100, , 0)
    end
    return substr(out, 2)
  end
  when what = 'WORDS' then do
    call run 'pdftotext -bbox' q '-'
    out = ''; page = 0
    do i = 1 to o.0
      if pos('<page ', o.i) > 0 then page = page + 1
      if pos('<word ', o.i) = 0 then iterate
      parse var o.i 'yMax="' ymax '"' '>' text '</word>'
      out = out'/'page':'format(ymax * 100, , 0)':'text
    end
    return substr(out, 2)
  end
  otherwise do
    call run 'pdfinfo' q
    do i = 1 to o.0
      parse var o.i key ':' value
      value = strip(value)
      if what = 'PAGES' & key = 'Pages' then return value
      if what = 'TITLE' & key = 'Title' then return value
      if what = 'SIZE' & key = 'Page size' then do
        parse var value w 'x' h 'pts' .
        return format(w, , 0)'x'format(h, , 0)
      end
    end
    return ''
  end
end

/* The command's output lines into o., through a file (the interpreter's own capture of a
   command's output trips the sanitizers) and without the sanitizer runtime that the test
   build preloads into the interpreter. */
run:
  parse arg command
  out = 'pdfread.out'
  address system 'unset LD_PRELOAD;' command '>' out '2>/dev/null'
  drop o.
  o.0 = 0
  do while lines(out) > 0
    n = o.0 + 1
    o.n = linein(out)
    o.0 = n
  end
  call stream out, 'c', 'close'
  return
