/* Events in one process: every answer of the six functions, options and time limits. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
numeric digits 12  /* handles have 10 digits */
fails = 0
t = 'E'random(1, 99999)translate(time('L'), '', ':.')

h = RxEventCreate(t'Ready')
fails = fails + CHECK('handle is digits', 1, (verify(h, '0123456789') = 0) & h > 0)
fails = fails + CHECK('handle above 2147483647', 1, h > 2147483647)
fails = fails + CHECK('second create', 'Error creating event', RxEventCreate(t'READY'))
fails = fails + CHECK('same name as a resource', 'Error creating resource', RxResourceCreate(t'ready'))
fails = fails + CHECK('query new', '0', RxEventQuery(t'ready'))
fails = fails + CHECK('wait 0 on reset', 'Timeout waiting for event', RxEventWaitFor(t'ready', '0'))
call time 'R'
fails = fails + CHECK('wait '' 250 ''', 'Timeout waiting for event', RxEventWaitFor(t'ready', ' 250 '))
e = time('E')
fails = fails + CHECK('waited about 250 ms', 1, e >= 0.24 & e < 5)
fails = fails + CHECK('reset a reset event', "Event currently in 'reset' state", RxEventReset(t'ready'))
fails = fails + CHECK('post', '', RxEventOccurred(t'ready'))
fails = fails + CHECK('post again', "Event currently in 'occurred' state", RxEventOccurred(t'Ready'))
fails = fails + CHECK('query posted', '2', RxEventQuery(t'ready'))
fails = fails + CHECK('wait without limit on posted', 'Event occurred', RxEventWaitFor(t'ready'))
fails = fails + CHECK('wait ''soon'' on posted', 'Event occurred', RxEventWaitFor(t'ready', 'soon'))
fails = fails + CHECK('reset', 'Event occurred 2 times since last reset', RxEventReset(t'ready'))
call RxEventOccurred t'ready'
fails = fails + CHECK('reset after one post', 'Event occurred 1 times since last reset', RxEventReset(t'ready'))
fails = fails + CHECK('reset twice', "Event currently in 'reset' state", RxEventReset(t'ready'))

fails = fails + CHECK('created occurred', 1, datatype(RxEventCreate(t'pre', 'occurred'), 'W'))
fails = fails + CHECK('created occurred: wait 0', 'Event occurred', RxEventWaitFor(t'pre', 0))
call RxEventCreate t'opt1', ' o '
call RxEventCreate t'opt2', 'reset'
call RxEventCreate t'opt3', 'yes'
fails = fails + CHECK('option '' o ''', '1', RxEventQuery(t'opt1'))
fails = fails + CHECK('option ''reset''', '0', RxEventQuery(t'opt2'))
fails = fails + CHECK('option ''yes''', '0', RxEventQuery(t'opt3'))
fails = fails + CHECK('blanks stay in names', 'Error finding event name', RxEventQuery(' 't'opt1'))

fails = fails + CHECK('unknown: post', 'Error finding event name', RxEventOccurred(t'nobody'))
fails = fails + CHECK('unknown: wait', 'Error finding event name', RxEventWaitFor(t'nobody', 0))
fails = fails + CHECK('unknown: reset', 'Error finding event name', RxEventReset(t'nobody'))
fails = fails + CHECK('unknown: query', 'Error finding event name', RxEventQuery(t'nobody'))
fails = fails + CHECK('destroy junk', '', RxEventDestroy('junk'))
fails = fails + CHECK('destroy a number that is no handle', '', RxEventDestroy('4294967295'))
fails = fails + CHECK('destroy', '', RxEventDestroy(h))
fails = fails + CHECK('gone after destroy', 'Error finding event name', RxEventQuery(t'ready'))
fails = fails + CHECK('destroy again', '', RxEventDestroy(h))

fails = fails + CHECK('create, no argument', 40, TRY('RxEventCreate()'))
fails = fails + CHECK('create, empty option', 40, TRY('RxEventCreate("x", "")'))
fails = fails + CHECK('create, three arguments', 40, TRY('RxEventCreate("x", "o", 1)'))
fails = fails + CHECK('wait, empty limit', 40, TRY('RxEventWaitFor("x", "")'))
fails = fails + CHECK('wait, empty name', 40, TRY('RxEventWaitFor("")'))
fails = fails + CHECK('post, two arguments', 40, TRY('RxEventOccurred("x", 1)'))
fails = fails + CHECK('reset, none', 40, TRY('RxEventReset()'))
fails = fails + CHECK('query, empty', 40, TRY('RxEventQuery("")'))
fails = fails + CHECK('destroy, none', 40, TRY('RxEventDestroy()'))
exit fails > 0
