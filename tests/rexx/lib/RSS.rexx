/* rss(key): a value of this process's /proc/self/status in kB (VmRSS now, VmHWM the peak
   since the last reset of the peak), -1 when the key is not there. */
parse arg key
f = '/proc/self/status'
found = -1
do 200
  l = linein(f)
  if stream(f, 's') \= 'READY' then leave
  parse var l k ':' v 'kB'
  if k = key then found = space(translate(v, ' ', '09'x))
end
call stream f, 'c', 'close'
return found
