# Names found through the folders' kept listings: a spelling of another case found after the
# exact one misses, a listing that goes stale when its folder changes, and a folder replaced
# by another with the very same stamps between two calls. Folders are dated back, so their
# listings are kept (a folder changed within the last two seconds is read afresh every time).
. "$TV_SOURCE/tests/rexx/semaphores/_lib.sh"
here=$(pwd)
old() { touch -d '2020-01-02 03:04:05' "$@"; }
rm -rf Quick bin1 bin2 fold gone  # an earlier run's, in the same scratch folder
mkdir -p Quick/sub bin1 bin2 fold
: > Quick/Report.TXT; : > bin2/Tool; : > fold/tool; : > Quick/zz; : > ZZ
ln -s nowhere Quick/dangling; : > Quick/DANGLING
old Quick bin1 bin2 fold .
check "file tests through the kept listing" "1 1 1 1 0 0 0 0 0 1" "$(rx "
  say RxFileExists('Quick/report.txt') RxFileExists('Quick/REPORT.TXT'),
      RxFileExists('QUICK/report.txt') RxFileExists('$here/quick/Report.txt'),
      RxFileExists('Quick/missing.txt') RxFileExists('Quick') RxFileExists('Quick/SUB'),
      RxFileExists('Quick/dangling') RxFileExists('nothing/at/all') RxFileExists('zz')")"
check "path searches through the kept listing" \
"$here/bin2/Tool $here/bin2/Tool $here/ZZ $here/Quick/Report.TXT" "$(rx "
  say RxSearchPath('bin1;bin2', 'TOOL') RxSearchPath('$here/bin1:$here/bin2', 'tool'),
      RxSearchPath('bin1;Quick', 'zz') RxSearchPath('bin1;Quick', 'report.txt')")"
# One process keeps the listings from its first calls; the folders change between calls.
check "a listing goes stale when its folder changes" "0 1 $here/fold/tool $here/fold/Tool" "$(rx "
  a = RxFileExists('Quick/NEW.TXT')
  address system 'touch Quick/new.txt'
  b = RxFileExists('Quick/NEW.TXT')
  c = RxSearchPath('fold', 'TOOL')
  address system 'mv fold gone && mkdir fold && touch fold/Tool && touch -r gone fold'
  say a b c RxSearchPath('fold', 'TOOL')")"
exit $((fails > 0))
