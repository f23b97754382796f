/* PRINTER: writes each of its arguments after the first to the file the first names, one
   a line, and which program it runs in, with a call to the package. */
file = arg(1)
do i = 2 to arg()
  if arg(i, 'E') then call lineout file, 'PRINTER' i - 1':' arg(i)
  else call lineout file, 'PRINTER' i - 1': (omitted)'
end
call lineout file, 'PRINTER runs in' RxGetEXEName()
call lineout file
return 0
