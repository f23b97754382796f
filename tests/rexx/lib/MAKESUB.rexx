/* makesub(name, line...): writes the sub-procedure SUBPROCS/name, one argument a line. */
file = 'SUBPROCS/'arg(1)
do i = 2 to arg()
  call lineout file, arg(i)
end
call lineout file
return 0
