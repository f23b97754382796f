# Shared by the multi-process tests: run clauses in a new regina process, compare texts.
DO="$TV_SOURCE/tests/rexx/semaphores/_do.rexx"
fails=0
rx() { $REGINA "$DO" "$1"; }
check() {  # label expected got
  if [ "$2" == "$3" ]; then echo "ok    $1"; else
    echo "FAIL  $1"; echo "       expected: \"$2\""; echo "       got:      \"$3\""; fails=$((fails + 1)); fi
}
# A tag unique to this run, so parallel runs of the same test never share a name.
TAG="T$$x$RANDOM"
# The live objects of the user's namespace whose names contain a text.
leftover() { "$TV_BUILD/tools/tvstore" | grep -ci -- "$1"; }
# The scratch folder outlives a run: clear what an earlier run left, so no flag file of
# theirs reads as ready.
case "$PWD" in "$TV_BUILD"/test-work/*) rm -f -- ./* ;; esac
