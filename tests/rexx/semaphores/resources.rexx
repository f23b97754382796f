/* Resources in one process: every answer of the five functions and counted ownership. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
numeric digits 12  /* handles have 10 digits */
fails = 0
t = 'R'random(1, 99999)translate(time('L'), '', ':.')

h = RxResourceCreate(t'Printer')
fails = fails + CHECK('handle above 2147483647', 1, (verify(h, '0123456789') = 0) & h > 2147483647)
fails = fails + CHECK('second create', 'Error creating resource', RxResourceCreate(t'PRINTER'))
fails = fails + CHECK('same name as an event', 'Error creating event', RxEventCreate(t'printer'))
fails = fails + CHECK('query unowned', '0', RxResourceQuery(t'printer'))
fails = fails + CHECK('release unowned', '', RxResourceRelease(t'printer'))
fails = fails + CHECK('request 0 when free', 'Resource available', RxResourceRequest(t'printer', 0))
fails = fails + CHECK('request again', 'Resource available', RxResourceRequest(t'PRINTER'))
fails = fails + CHECK('owned twice', '2', RxResourceQuery(t'Printer'))
fails = fails + CHECK('release once', '', RxResourceRelease(t'printer'))
fails = fails + CHECK('still owned', '1', RxResourceQuery(t'printer'))
fails = fails + CHECK('release twice', '', RxResourceRelease(t'printer'))
fails = fails + CHECK('free', '0', RxResourceQuery(t'printer'))
fails = fails + CHECK('release once too often', '', RxResourceRelease(t'printer'))
fails = fails + CHECK('still free', '0', RxResourceQuery(t'printer'))

o = RxResourceCreate(t'owned', 'Owned')
fails = fails + CHECK('created owned', '1', RxResourceQuery(t'owned'))
call RxResourceRelease t'owned'
fails = fails + CHECK('owned, released', '0', RxResourceQuery(t'owned'))
call RxResourceCreate t'plain', 'reset'
fails = fails + CHECK('option ''reset''', '0', RxResourceQuery(t'plain'))

fails = fails + CHECK('unknown: request', 'Error finding resource name', RxResourceRequest(t'nobody', 0))
fails = fails + CHECK('unknown: release', 'Error finding resource name', RxResourceRelease(t'nobody'))
fails = fails + CHECK('unknown: query', 'Error finding resource name', RxResourceQuery(t'nobody'))
call RxEventCreate t'ev'
fails = fails + CHECK('an event is no resource', 'Error finding resource name', RxResourceQuery(t'ev'))
fails = fails + CHECK('destroy junk', 'Error destroying resource', RxResourceDestroy('junk'))
fails = fails + CHECK('destroy', '', RxResourceDestroy(h))
fails = fails + CHECK('destroy again', 'Error destroying resource', RxResourceDestroy(h))
fails = fails + CHECK('gone after destroy', 'Error finding resource name', RxResourceQuery(t'printer'))
fails = fails + CHECK('destroy owned one', '', RxResourceDestroy(o))

fails = fails + CHECK('create, empty option', 40, TRY('RxResourceCreate("x", "")'))
fails = fails + CHECK('request, empty limit', 40, TRY('RxResourceRequest("x", "")'))
fails = fails + CHECK('request, three', 40, TRY('RxResourceRequest("x", 1, 2)'))
fails = fails + CHECK('release, none', 40, TRY('RxResourceRelease()'))
fails = fails + CHECK('query, two', 40, TRY('RxResourceQuery("x", "y")'))
fails = fails + CHECK('destroy, empty', 40, TRY('RxResourceDestroy("")'))
exit fails > 0
