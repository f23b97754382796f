/* The eight drive, path and name functions (run by drives.sh, which sets up the folders).
   Arguments: the scratch folder (the current directory), the file-system type of / and
   that of the folder behind D:, as findmnt reports them. */
parse arg work rootfs dfs
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0
dos = translate(work, '\', '/')  /* the scratch folder as an old-platform name on C: */

/* RxQueryDriveType: the mount table's type, NOTREADY for anything else. */
t.1 = 'c|'rootfs;      t.2 = ' c |'rootfs;    t.3 = 'C:|'rootfs
t.4 = 'd|'dfs;         t.5 = 'p|proc';        t.6 = 'q|NOTREADY'
t.7 = 'n|NOTREADY';    t.8 = 'C:\|NOTREADY';  t.9 = 'd::|NOTREADY'
do i = 1 to 9
  parse var t.i drive '|' want
  fails = fails + check('RxQueryDriveType('drive')', want, RxQueryDriveType(drive))
end
fails = fails + check('blanks only', 'NOTREADY', RxQueryDriveType('   '))
/* Only the first 14 characters after the leading blanks count. */
fails = fails + check('14 characters', rootfs, RxQueryDriveType('  c:'copies(' ', 12)'x'))
fails = fails + check('a long name', 'NOTREADY', RxQueryDriveType(copies('c', 300)))

/* RxVolumeLabel: a file system without a device has no label. */
fails = fails + check('RxVolumeLabel(p)', 'NO LABEL', RxVolumeLabel('p'))
fails = fails + check('only the letter counts', 'NO LABEL', RxVolumeLabel('p:\no\such'))
fails = fails + check('RxVolumeLabel(q)', 'Error Querying drive label', RxVolumeLabel('q'))
fails = fails + check('RxVolumeLabel(n)', 'Error Querying drive label', RxVolumeLabel('N:'))

/* RxBootDrive: C: is / when nothing else is said; arguments are ignored. */
fails = fails + check('RxBootDrive()', 'C', RxBootDrive())
fails = fails + check('RxBootDrive(x, y)', 'C', RxBootDrive('x', 'y'))

/* RxFileExists: files in any case, hidden and read-only ones too, never a directory. */
f.1 = 'D:\REPORT.TXT 1';   f.2 = 'd:\.hidden.txt 1';  f.3 = 'D:\RO.TXT 1'
f.4 = 'D:\SUB.TXT 0';      f.5 = 'D:\*.txt 1';        f.6 = 'D:\*.none 0'
f.7 = 'D:\nothing 0';      f.8 = 'Q:\x 0';            f.9 = 'D:\DOCS\* 0'
f.10 = 'd\report.txt 1';   f.11 = 'N:\x 0';           f.12 = 'D:\BIN\T??L 1'
f.13 = work'/d/Report.TXT 1';  f.14 = 'C:'dos'\D\REPORT.TXT 1'
f.15 = 'C:'dos'\D\*.TXT 1';    f.16 = work'/d 0'
do i = 1 to 16
  parse var f.i name want
  fails = fails + check('RxFileExists('name')', want, RxFileExists(name))
end

/* RxSearchPath: the current directory first, then the list, which is upper-cased. */
fails = fails + check('list of drive paths', work'/d/Bin/tool', RxSearchPath('D:\BIN;D:\OTHER', 'tool'))
fails = fails + check('in order', work'/d/Other/tool', RxSearchPath('d:\other;d:\bin', 'TOOL'))
fails = fails + check('current directory first', work'/tool2', RxSearchPath('D:\OTHER', 'tool2'))
fails = fails + check('a Linux list', work'/d/Bin/tool', RxSearchPath(work'/d/bin;'work'/d/other', 'tool'))
fails = fails + check('a ported list', work'/d/Other/tool', RxSearchPath('C:'dos'\D\OTHER', 'tool'))
fails = fails + check('found nowhere', '', RxSearchPath('D:\BIN;D:\OTHER', 'nowhere'))
fails = fails + check('a directory is no file', '', RxSearchPath('D:\', 'docs'))
fails = fails + check('drives that are none', work'/d/Bin/tool', RxSearchPath('Q:\;N:\;D:\BIN', 'tool'))

/* RxMatchWildCard */
m.1 = 'report.txt *.bak report.bak';  m.2 = 'file.txt *E.TMP filE.TMP'
m.3 = 'a.b.c *.*.bak a.b.bak';        m.4 = 'abc.txt ?X?.* aXc.txt'
m.5 = 'README *.txt README.txt'
do i = 1 to 5
  parse var m.i source pattern want
  fails = fails + check('RxMatchWildCard('source',' pattern')', want, RxMatchWildCard(source, pattern))
end
fails = fails + check('a path is no name', 'Invalid name', RxMatchWildCard('dir\x.txt', '*.bak'))
long = copies('n', 300)'.txt'
fails = fails + check('a name past 256 bytes', copies('n', 300)'.bak', RxMatchWildCard(long, '*.bak'))

/* File handles. The smallest count accepted lies just above the highest handle in use. */
total = RxAddFileHandles(0)
fails = fails + check('a total', 1, datatype(total, 'W') & total > 20)
do low = 16 by 16 while RxSetFileHandles(low) \== ''
end
fails = fails + check('RxSetFileHandles(low + 10)', '', RxSetFileHandles(low + 10))
fails = fails + check('RxAddFileHandles(10)', low + 20, RxAddFileHandles(10))
fails = fails + check('RxAddFileHandles(-5)', low + 15, RxAddFileHandles(-5))
fails = fails + check('RxSetFileHandles(-1)', 'Invalid parameter', RxSetFileHandles(-1))
fails = fails + check('unchanged by the refusal', low + 15, RxAddFileHandles(0))
fails = fails + check('below the handles in use', 'Invalid parameter', RxSetFileHandles(max(low - 16, 2)))
/* Searches give their handles back: with few handles left, many searches still work. */
bad = 0
do i = 1 to 300
  if RxFileExists('D:\*.TXT') \== '1' then bad = bad + 1
end
fails = fails + check('300 searches within' low + 15 'handles', 0, bad)
fails = fails + check('back to the total', '', RxSetFileHandles(total))
fails = fails + check('the total again', total, RxAddFileHandles(0))

/* Incorrect calls. */
b = 'RxQueryDriveType() RxQueryDriveType("") RxQueryDriveType("c","d") RxVolumeLabel("1")' ,
    'RxVolumeLabel("") RxVolumeLabel() RxVolumeLabel("c","d") RxFileExists() RxFileExists("")' ,
    'RxSearchPath("D:\") RxSearchPath("D:\","") RxSearchPath(,"x") RxMatchWildCard("a")' ,
    'RxMatchWildCard("a","") RxSetFileHandles(1) RxSetFileHandles(0) RxSetFileHandles()' ,
    'RxAddFileHandles() RxAddFileHandles("") RxAddFileHandles(1,2)'
do i = 1 to words(b)
  fails = fails + check(word(b, i) 'is error 40', 40, try(word(b, i)))
end
exit fails > 0

