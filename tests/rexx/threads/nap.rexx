/* RxNap and RxGetEXEName. */
call rxfuncadd 'Tolvane', 'Tolvanes', 'Tolvane'
call Tolvane 'LOAD'
fails = 0

call time 'R'
r = RxNap('1000ms')
e = time('E')
fails = fails + check('RxNap(''1000ms'') answers the empty text', '', r)
fails = fails + check('RxNap(''1000ms'') sleeps a second', 1, e >= 0.99)
call time 'R'
fails = fails + check('RxNap(0)', '', RxNap(0))
fails = fails + check('RxNap(0) returns at once', 1, time('E') < 0.5)

bad.1 = "RxNap('-1')"
bad.2 = "RxNap(' 5')"
bad.3 = "RxNap('+5')"
bad.4 = "RxNap('x')"
bad.5 = "RxNap('')"
bad.6 = "RxNap()"
bad.7 = "RxNap(1, 2)"
bad.8 = "RxNap(,)"
do i = 1 to 8
  fails = fails + check(bad.i 'is error 40', 40, try(bad.i))
end

exe = RxGetEXEName()
fails = fails + check('RxGetEXEName is a full path', '/', left(exe, 1))
fails = fails + check('of the regina program', 'regina', substr(exe, lastpos('/', exe) + 1))
fails = fails + check('that exists', 1, stream(exe, 'c', 'query exists') \= '')
fails = fails + check('arguments are ignored', exe, RxGetEXEName('x', 'y'))
exit fails > 0
