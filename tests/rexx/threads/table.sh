# The table form, through the example host program that carries WORKER and PRINTER.
# A SUBPROCS/WORKER file is there too, to show that the table comes first.
set -e
rm -rf SUBPROCS w.out p.out
mkdir SUBPROCS
echo "call lineout 'w.out', 'the file form ran'; call lineout 'w.out'" > SUBPROCS/WORKER
export LD_LIBRARY_PATH=$TV_BUILD${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
export REGINA_MACROS=$TV_SOURCE/tests/rexx/lib
exec "$TV_BUILD/examples/tv_host" "$TV_SOURCE/tests/rexx/threads/_table.rexx" "$TV_BUILD/examples/tv_host"
