/* Event and resource names with a zero byte: cut there they would be another object's, so
   they name none, answered as a name the functions cannot use. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
numeric digits 12
fails = 0
t = 'Z'random(1, 99999)translate(time('L'), '', ':.')
z = '00'x

ev = RxEventCreate(t'ev')
fails = fails + CHECK('create with a zero byte', 'Error creating event', RxEventCreate(t'new'z'x'))
fails = fails + CHECK('  made nothing under the name before it', 'Error finding event name',,
                      RxEventQuery(t'new'))
fails = fails + CHECK('post', 'Error finding event name', RxEventOccurred(t'ev'z))
fails = fails + CHECK('  the event before the zero byte is not posted', '0', RxEventQuery(t'ev'))
fails = fails + CHECK('wait', 'Error finding event name', RxEventWaitFor(t'ev'z'x', 0))
fails = fails + CHECK('reset', 'Error finding event name', RxEventReset(t'ev'z))
fails = fails + CHECK('query', 'Error finding event name', RxEventQuery(t'ev'z))

res = RxResourceCreate(t'res')
fails = fails + CHECK('create with a zero byte', 'Error creating resource',,
                      RxResourceCreate(t'new2'z'x'))
fails = fails + CHECK('  made nothing under the name before it', 'Error finding resource name',,
                      RxResourceQuery(t'new2'))
fails = fails + CHECK('request', 'Error finding resource name', RxResourceRequest(t'res'z, 0))
fails = fails + CHECK('  the resource before the zero byte is not owned', '0', RxResourceQuery(t'res'))
fails = fails + CHECK('release', 'Error finding resource name', RxResourceRelease(t'res'z))
fails = fails + CHECK('query', 'Error finding resource name', RxResourceQuery(t'res'z))

call RxEventDestroy ev
call RxResourceDestroy res
exit fails > 0
