/* WORKER: counts the words of its text and writes the count to a file.
   Arguments: the file, then the text. */
parse arg file, text
call lineout file, 'WORKER counted' words(text) 'words'
call lineout file
return 0
