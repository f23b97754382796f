/* Hostile input for the file functions: stem counts that are negative or beyond 32 bits,
   names with a zero byte, what RxWrite replaces and how, and memory on large data.
   Run by hostile.sh; argument: 1 when running as root. */
parse arg root
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0
lf = '0a'x; z = '00'x

/* --- counts: 40 before anything is written, or the lines the reading gives --- */
cases = '-1:40 -5:40 _-1:40 4294967296:40 4294967297:40 99999999999:40',
        '1E1:1 3_apples:3 -0:0 _7_:7'
do i = 1 to words(cases)
  parse value word(cases, i) with count ':' want
  count = translate(count, ' ', '_')
  call put 'count.txt', 'old'lf
  drop w.
  w.0 = count
  do k = 1 to 7; w.k = 'line' k; end
  rc = tryhere("RxWrite('w.', 'count.txt')")
  if want = 40 then
    fails = fails + check('RxWrite with w.0 = '''count'''', '40 old'lf, rc get('count.txt'))
  else
    fails = fails + check('RxWrite with w.0 = '''count'''', '0' want, rc RxLineCount('count.txt'))
end
cases = '-1 -2 4294967298 99999999999'
do i = 1 to words(cases)
  drop s.
  s.0 = word(cases, i); s.1 = 'b'; s.2 = 'a'
  rc = tryhere("RxSort('s.')")
  fails = fails + check('RxSort with s.0 = 'word(cases, i), '40 b a', rc s.1 s.2)
end

/* --- a zero byte in a name never names the file before it --- */
call put 'keep', 'precious'lf
bad = 'keep'z'.txt'
drop s.; s.0 = 1; s.1 = 'overwritten'
fails = fails + check('RxWrite to a name with a zero byte', '40 precious'lf,,
                      tryhere("RxWrite('s.', 'keep'||'00'x||'.txt')") get('keep'))
fails = fails + check('RxRead of a name with a zero byte', 40,,
                      tryhere("RxRead('r.', 'keep'||'00'x||'.txt')"))
fails = fails + check('RxRead into a stem with a zero byte', 40, tryhere("RxRead('r'||'00'x||'.', 'keep')"))
fails = fails + check('RxWrite of a stem with a zero byte', '40 precious'lf,,
                      tryhere("RxWrite('s'||'00'x||'.', 'keep')") get('keep'))
fails = fails + check('RxLineCount of a name with a zero byte', 40,,
                      tryhere("RxLineCount('keep'||'00'x||'.txt')"))
fails = fails + check('RxFileExists(keep)', 1, RxFileExists('keep'))
fails = fails + check('RxFileExists of a name with a zero byte', 0, RxFileExists(bad))
fails = fails + check('RxSearchPath of a name with a zero byte', '', RxSearchPath('.', bad))
fails = fails + check('RxSearchPath along a list with a zero byte', '',,
                      RxSearchPath('.'z'/nowhere', 'keep'))
fails = fails + check('RxQueryDriveType of a name with a zero byte', 'NOTREADY',,
                      RxQueryDriveType('c'z'junk'))
fails = fails + check('RxMatchWildCard of a name with a zero byte', 'Invalid name',,
                      RxMatchWildCard(bad, '*.bak'))

/* --- what RxWrite replaces: the file's own mode and owner, a link's target --- */
drop n.; n.0 = 2; n.1 = 'new'; n.2 = 'content'
new = 'new'lf'content'lf
call put 'mode.txt', 'old'lf
address system 'chmod 640 mode.txt'
call RxWrite 'n.', 'mode.txt'
fails = fails + check('the mode stays', '640' new, sh('stat -c %a mode.txt') get('mode.txt'))
if root = 1 then do
  call put 'owner.txt', 'old'lf
  address system 'chown 65534:65534 owner.txt; chmod 604 owner.txt'
  call RxWrite 'n.', 'owner.txt'
  fails = fails + check('the owner stays', '65534:65534:604',  sh('stat -c %u:%g:%a owner.txt'))
end
call put 'real.txt', 'old'lf
address system 'ln -sf real.txt link.txt; ln -sf target.txt dangling.txt; rm -f target.txt'
call RxWrite 'n.', 'link.txt'
fails = fails + check('through a link: the link stays', 'symbolic link', sh('stat -c %F link.txt'))
fails = fails + check('through a link: the target is replaced', new, get('real.txt'))
call RxWrite 'n.', 'dangling.txt'
fails = fails + check('a link to no file yet: made', 'symbolic link' new,,
                      sh('stat -c %F dangling.txt') get('target.txt'))
call put 'hard1.txt', 'old'lf
address system 'ln -f hard1.txt hard2.txt'
call RxWrite 'n.', 'hard1.txt'
fails = fails + check('a file with two names: both see the new lines', new, get('hard2.txt'))
address system 'rm -f fifo fifo.out; mkfifo fifo; (cat fifo > fifo.out &)'
call RxWrite 'n.', 'fifo'
do 500 while get('fifo.out') \== new; call RxNap 10; end
fails = fails + check('a FIFO is written itself', 'fifo' new, sh('stat -c %F fifo') get('fifo.out'))
/* A FIFO is read until its writer ends, through a pause between its writes. */
address system 'rm -f fifo2; mkfifo fifo2; ( (printf "one\n"; sleep 1; printf "two\n") > fifo2 &)'
drop r.
call RxRead 'r.', 'fifo2'
fails = fails + check('a FIFO is read until its writer ends', '2 one two', r.0 r.1 r.2)
fails = fails + check('/dev/null is written itself', 0, tryhere("RxWrite('n.', '/dev/null')"))
fails = fails + check('a directory', 40, tryhere("RxWrite('n.', '.')"))
fails = fails + check('nothing left beside the files', '', sh('ls -A | grep tolvanes || true'))

/* --- memory: large items need no copy of the stem --- */
drop big.
big.0 = 200
item = copies('x', 1048576)
do i = 1 to big.0; big.i = overlay(i, item); end
drop item
call resetpeak
before = rss('VmRSS')
call RxWrite 'big.', 'big.txt'
grew = rss('VmHWM') - before
say '      RxWrite of 200 MB of items: peak' grew 'kB above the stem'
fails = fails + check('RxWrite of 200 items of 1 MB: the peak grows by under 64 MB', 1,,
                      grew < 65536)
fails = fails + check('  and every byte is there', 200 * 1048577, stream('big.txt', 'c', 'query size'))
drop big.
address system 'rm -f big.txt'

/* --- line counts hold no line --- */
fails = fails + check('RxLineCount(/dev/zero)', 40, tryhere("RxLineCount('/dev/zero')"))
fails = fails + check('RxRead(/dev/zero)', 40, tryhere("RxRead('r.', '/dev/zero')"))
address system 'rm -f sparse.bin; truncate -s 4G sparse.bin'
call resetpeak
before = rss('VmRSS')
fails = fails + check('RxLineCount of 4 GB without a line feed', 1, RxLineCount('sparse.bin'))
grew = rss('VmHWM') - before
fails = fails + check('  holds no line: the peak grows by under 16 MB', 1, grew < 16384)
address system 'rm -f sparse.bin'
exit fails > 0

/* tryhere(expression): 0 when it evaluates, else the number of the error it raised. Not a
   procedure, so the expression sees this script's variables (its stems). */
tryhere:
  signal on syntax name tryhere_caught
  interpret 'tryhere_x =' arg(1)
  return 0
tryhere_caught:
  return rc

put: procedure
  parse arg file, bytes
  call stream file, 'c', 'open write replace'
  call charout file, bytes
  call stream file, 'c', 'close'
  return

get: procedure
  parse arg file
  size = stream(file, 'c', 'query size')
  if size = '' | size = 0 then return ''
  bytes = charin(file, 1, size)
  call stream file, 'c', 'close'
  return bytes

/* The first line a shell command prints. */
sh: procedure
  parse arg command
  address system command with output stem out.
  if out.0 = 0 then return ''
  return out.1


resetpeak: procedure
  call charout '/proc/self/clear_refs', '5'
  call charout '/proc/self/clear_refs'
  return
