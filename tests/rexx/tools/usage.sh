# The two tools explain themselves and refuse what they do not know: --help prints the usage
# on the output and succeeds; an unknown option or a stray word is refused with the usage on
# the error stream and status 2, and touches nothing (tvstore once made a folder named after
# any word it was given, holding a registry file the size of the whole namespace).
fails=0
tvres=$TV_BUILD/tools/tvres
tvstore=$TV_BUILD/tools/tvstore
check() {  # want-status want-on-stdout want-on-stderr command...
  status=$1 out=$2 err=$3
  shift 3
  "$@" >out.txt 2>err.txt
  got=$?
  if [ "$got" != "$status" ] || { [ -n "$out" ] && ! grep -qF -- "$out" out.txt; } ||
     { [ -n "$err" ] && ! grep -qF -- "$err" err.txt; }; then
    echo "FAIL  $*: status $got (want $status), out: $(head -c 200 out.txt), err: $(head -c 200 err.txt)"
    fails=1
  else
    echo "ok    $*"
  fi
}
check 0 "usage: tvres -o table.cpp" "" "$tvres" --help
check 2 "" "unknown option --hepl" "$tvres" --hepl -o x.cpp
check 2 "" "usage: tvres" "$tvres" -x
check 2 "" "-i wants a value" "$tvres" -o x.cpp -i
check 0 "usage: tvstore [--folder DIR]" "" "$tvstore" --help
check 2 "" "unknown option --hepl" "$tvstore" --hepl
check 2 "" "unexpected argument help" "$tvstore" help
check 2 "" "no such folder: absent" "$tvstore" --folder absent
check 2 "" "--folder wants a folder" "$tvstore" --folder
for made in --help --hepl help absent x.cpp; do
  if [ -e "$made" ]; then echo "FAIL  a refused call left $made behind"; fails=1; fi
done
# An empty namespace lists nothing on the output, and says so on the error stream.
mkdir -m 700 empty
check 0 "" "no live objects" "$tvstore" --folder empty
if [ -s out.txt ]; then echo "FAIL  an empty namespace listed: $(cat out.txt)"; fails=1; fi
rm -rf empty out.txt err.txt
exit $fails
