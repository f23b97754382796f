/* shellout(command): the first line a shell command writes (through a file: the
   interpreter's own capture of a command's output trips the sanitizers), and without the
   sanitizer runtime that the test build preloads into the interpreter. */
parse arg command
out = 'shellout.out'
address system 'unset LD_PRELOAD;' command '>' out '2>/dev/null'
line = ''
if lines(out) > 0 then line = linein(out)
call stream out, 'c', 'close'
return line
